# Asking the system to stay awake while a search runs: the request itself, a recorder for tests and
# the headless host, and on Linux the desktop session's inhibitors.
add_library(corvanite_keep_awake STATIC
  ${CMAKE_CURRENT_LIST_DIR}/keep_awake.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keep_awake_recorder.cpp)
target_include_directories(corvanite_keep_awake PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_keep_awake PUBLIC corvanite_named_thread)

if(NOT WIN32)
  pkg_check_modules(CORVANITE_GIO REQUIRED IMPORTED_TARGET gio-unix-2.0)
  add_library(corvanite_keep_awake_desktop STATIC ${CMAKE_CURRENT_LIST_DIR}/keep_awake_desktop.cpp)
  target_include_directories(corvanite_keep_awake_desktop PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(corvanite_keep_awake_desktop PUBLIC corvanite_keep_awake PRIVATE PkgConfig::CORVANITE_GIO)
endif()
