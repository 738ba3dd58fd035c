# The built-in path group: it needs no window, so the headless command host carries it too.
add_library(corvanite_path_commands STATIC ${CMAKE_CURRENT_LIST_DIR}/path_commands.cpp)
target_include_directories(corvanite_path_commands PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_path_commands PUBLIC corvanite_invoke_bridge PRIVATE corvanite_app_data_folder)
