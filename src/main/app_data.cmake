# The app data directory, its file paths, the startup log and the I/O error text.
add_library(corvanite_app_data STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/io_error.cpp)
target_include_directories(corvanite_app_data PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_app_data PUBLIC corvanite_app_data_folder corvanite_app_configuration corvanite_os_error)
