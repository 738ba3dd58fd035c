# Where the user's per-application data lives on this platform.
add_library(corvanite_app_data_folder STATIC ${CMAKE_CURRENT_LIST_DIR}/app_data_folder.cpp)
target_include_directories(corvanite_app_data_folder PUBLIC ${PROJECT_SOURCE_DIR}/src)
if(WIN32)
  target_link_libraries(corvanite_app_data_folder PRIVATE shell32 ole32)
endif()
