# The system's words for a failed call: "<message> (os error N)".
add_library(corvanite_os_error STATIC ${CMAKE_CURRENT_LIST_DIR}/os_error.cpp)
target_include_directories(corvanite_os_error PUBLIC ${PROJECT_SOURCE_DIR}/src)
