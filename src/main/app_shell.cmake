# The desktop application: start-up, the set-up hook, the second-instance hand-over, and the
# executable build/src/main/corvanite.
add_library(corvanite_app_shell STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app_shell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cpu_brand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_app_handle.cpp)
target_include_directories(corvanite_app_shell PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
target_link_libraries(corvanite_app_shell PUBLIC
  corvanite_commands corvanite_webview_app corvanite_single_instance corvanite_process_plugin
  corvanite_updater_shell_plugin corvanite_vault_plugin corvanite_opener_plugin corvanite_stack_thread
  corvanite_permission_set corvanite_embedded_assets corvanite_app_data corvanite_system_information
  corvanite_named_thread)
if(NOT WIN32)
  target_link_libraries(corvanite_app_shell PUBLIC corvanite_keep_awake_desktop)
endif()

add_executable(corvanite ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(corvanite PRIVATE corvanite_app_shell)
