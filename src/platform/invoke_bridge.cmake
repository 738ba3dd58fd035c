# The bridge between page and handlers, free of any toolkit: the invocation key, the injected script
# interface, the gate (key, page, permission set), plugin replies, events and channels to the page.
pkg_check_modules(CORVANITE_GLIB REQUIRED IMPORTED_TARGET GLOBAL glib-2.0)
add_library(corvanite_invoke_bridge STATIC
  ${CMAKE_CURRENT_LIST_DIR}/plugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/invoke_key.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_origin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/invoke_router.cpp
  ${CMAKE_CURRENT_LIST_DIR}/script_interface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_loop_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event_hub.cpp)
target_include_directories(corvanite_invoke_bridge PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
target_link_libraries(corvanite_invoke_bridge PUBLIC corvanite_permission_set nlohmann_json::nlohmann_json
  PkgConfig::CORVANITE_GLIB PRIVATE corvanite_random_source)
