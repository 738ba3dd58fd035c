# The updater's registration with its settings; its commands plug in through set_command_handler.
add_library(corvanite_updater_plugin STATIC ${CMAKE_CURRENT_LIST_DIR}/updater_plugin.cpp)
target_include_directories(corvanite_updater_plugin PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_updater_plugin PUBLIC corvanite_invoke_bridge corvanite_app_configuration)
