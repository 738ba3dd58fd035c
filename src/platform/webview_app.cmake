# The web-view application layer on WebKitGTK 4.1 / GTK 3: window, custom scheme, built-in groups.
pkg_check_modules(CORVANITE_WEBKIT REQUIRED IMPORTED_TARGET GLOBAL webkit2gtk-4.1 gtk+-3.0)
add_library(corvanite_webview_app STATIC
  ${CMAKE_CURRENT_LIST_DIR}/webview_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/asset_response.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_info_commands.cpp)
target_include_directories(corvanite_webview_app PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
target_link_libraries(corvanite_webview_app PUBLIC corvanite_invoke_bridge corvanite_app_configuration
  corvanite_embedded_assets corvanite_path_commands PkgConfig::CORVANITE_WEBKIT)
