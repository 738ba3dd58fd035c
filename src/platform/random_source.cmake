# The system's random generator, behind one call.
add_library(corvanite_random_source STATIC ${CMAKE_CURRENT_LIST_DIR}/random_source.cpp)
target_include_directories(corvanite_random_source PUBLIC ${PROJECT_SOURCE_DIR}/src)
if(WIN32)
  target_link_libraries(corvanite_random_source PRIVATE bcrypt)
endif()
