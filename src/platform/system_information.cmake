# Processor count, brand and load, from the operating system.
add_library(corvanite_system_information STATIC ${CMAKE_CURRENT_LIST_DIR}/system_information.cpp)
target_include_directories(corvanite_system_information PUBLIC ${PROJECT_SOURCE_DIR}/src)
