# The application configuration: identity, window, content-security policy, plugin settings.
add_library(corvanite_app_configuration STATIC ${CMAKE_CURRENT_LIST_DIR}/app_configuration.cpp)
target_include_directories(corvanite_app_configuration PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(corvanite_app_configuration PUBLIC corvanite_build_settings nlohmann_json::nlohmann_json)
