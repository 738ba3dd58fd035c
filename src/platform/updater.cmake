# The native updater: manifest check, signed download and hand-over to the installer.
pkg_check_modules(CORVANITE_UPDATER_CURL REQUIRED IMPORTED_TARGET GLOBAL libcurl)
pkg_check_modules(CORVANITE_UPDATER_ZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
pkg_check_modules(CORVANITE_UPDATER_SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium)
add_library(corvanite_updater STATIC
  ${CMAKE_CURRENT_LIST_DIR}/updater_version.cpp
  ${CMAKE_CURRENT_LIST_DIR}/updater_endpoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/updater_http.cpp
  ${CMAKE_CURRENT_LIST_DIR}/updater_manifest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/updater_minisign.cpp
  ${CMAKE_CURRENT_LIST_DIR}/updater_package.cpp
  ${CMAKE_CURRENT_LIST_DIR}/updater_installer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/updater_service.cpp)
target_include_directories(corvanite_updater PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_updater
  PUBLIC nlohmann_json::nlohmann_json
  PRIVATE PkgConfig::CORVANITE_UPDATER_CURL PkgConfig::CORVANITE_UPDATER_ZIP PkgConfig::CORVANITE_UPDATER_SODIUM)
if(WIN32)
  target_link_libraries(corvanite_updater PRIVATE shell32)
endif()

# The updater's commands inside the shell's updater plugin.
add_library(corvanite_updater_shell_plugin STATIC ${CMAKE_CURRENT_LIST_DIR}/updater_shell_plugin.cpp)
target_include_directories(corvanite_updater_shell_plugin PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_updater_shell_plugin PUBLIC corvanite_updater corvanite_updater_plugin
  PRIVATE corvanite_named_thread corvanite_app_configuration)
