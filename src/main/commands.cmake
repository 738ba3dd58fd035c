# The native commands the interface invokes, over the application state.
add_library(corvanite_commands STATIC
  ${CMAKE_CURRENT_LIST_DIR}/command_handler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mining_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vault_file_commands.cpp)
target_include_directories(corvanite_commands PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_commands PUBLIC corvanite_session corvanite_app_data corvanite_records
  nlohmann_json::nlohmann_json)
