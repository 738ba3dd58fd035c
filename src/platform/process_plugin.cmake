# exit and restart of the application.
add_library(corvanite_process_plugin STATIC ${CMAKE_CURRENT_LIST_DIR}/process_plugin.cpp)
target_include_directories(corvanite_process_plugin PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_process_plugin PUBLIC corvanite_invoke_bridge)
