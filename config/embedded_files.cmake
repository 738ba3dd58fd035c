# Only the window serves them.
if(NOT CORVANITE_WINDOW)
  return()
endif()

# The embedded interface files: every file of the interface's build output (ui/dist, possibly absent
# or empty) compressed with Brotli into a generated source. The glob is re-checked on every build, so
# files that appear, change or go away in ui/dist regenerate the table.
set(CORVANITE_UI_DIST "${PROJECT_SOURCE_DIR}/ui/dist" CACHE PATH "The interface's build output folder")
file(GLOB_RECURSE _ui_dist_files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${CORVANITE_UI_DIST}/*")
set(_embedded_source "${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_assets_data.cpp")
# The list of files changes (and so reruns the generator) when a file goes away, too.
string(REPLACE ";" "\n" _ui_dist_listing "${_ui_dist_files}")
set(_ui_dist_list "${CMAKE_CURRENT_BINARY_DIR}/generated/ui_dist_files.txt")
file(CONFIGURE OUTPUT "${_ui_dist_list}" CONTENT "${_ui_dist_listing}\n" @ONLY)
add_custom_command(
  OUTPUT "${_embedded_source}"
  COMMAND corvanite-embed-assets "${CORVANITE_UI_DIST}" "${_embedded_source}"
  DEPENDS corvanite-embed-assets "${_ui_dist_list}" ${_ui_dist_files}
  COMMENT "Embedding the interface files from ${CORVANITE_UI_DIST}"
  VERBATIM)

pkg_check_modules(CORVANITE_BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
add_library(corvanite_embedded_assets STATIC ${CMAKE_CURRENT_LIST_DIR}/embedded_assets.cpp "${_embedded_source}")
target_include_directories(corvanite_embedded_assets PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(corvanite_embedded_assets PRIVATE PkgConfig::CORVANITE_BROTLIDEC)
