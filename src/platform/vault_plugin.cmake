# The encrypted vault store over the vault file format, scrypt on its own worker thread.
add_library(corvanite_vault_plugin STATIC ${CMAKE_CURRENT_LIST_DIR}/vault_plugin.cpp)
target_include_directories(corvanite_vault_plugin PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_vault_plugin PUBLIC corvanite_invoke_bridge corvanite_vault_format
  corvanite_named_thread)
