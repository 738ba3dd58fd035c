# The executable's Windows version resource (file and product version 0.1.4, product name and file
# description "Corvanite", company "corvanite"). The application's executable links this target; on
# other platforms it is empty.
add_library(corvanite_windows_version INTERFACE)
if(WIN32)
  configure_file("${CMAKE_CURRENT_LIST_DIR}/windows_version.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/generated/windows_version.rc" @ONLY)
  target_sources(corvanite_windows_version INTERFACE "${CMAKE_CURRENT_BINARY_DIR}/generated/windows_version.rc")
endif()
