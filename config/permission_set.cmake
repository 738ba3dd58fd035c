# The interface's permission set: the data in permission_set.json, compiled into the program and
# resolved into command grants once at start.
set(_permission_file "${CMAKE_CURRENT_LIST_DIR}/permission_set.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_permission_file}")
file(READ "${_permission_file}" CORVANITE_PERMISSION_SET_JSON)
set(_permission_out "${CMAKE_CURRENT_BINARY_DIR}/generated/permissions")
configure_file("${CMAKE_CURRENT_LIST_DIR}/permission_set_data.h.in" "${_permission_out}/permission_set_data.h" @ONLY)
add_library(corvanite_permission_set STATIC ${CMAKE_CURRENT_LIST_DIR}/permission_set.cpp)
target_include_directories(corvanite_permission_set PUBLIC ${PROJECT_SOURCE_DIR} PRIVATE "${_permission_out}")
target_link_libraries(corvanite_permission_set PUBLIC nlohmann_json::nlohmann_json PRIVATE corvanite_build_settings)
