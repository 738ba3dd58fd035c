# One instance at a time: a later launch hands its arguments to the first and exits.
add_library(corvanite_single_instance STATIC ${CMAKE_CURRENT_LIST_DIR}/single_instance_plugin.cpp)
target_include_directories(corvanite_single_instance PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_single_instance PUBLIC corvanite_invoke_bridge)
