# Opening web addresses with the desktop's handler, within the grant's URL scope.
pkg_check_modules(CORVANITE_GIO REQUIRED IMPORTED_TARGET GLOBAL gio-2.0)
add_library(corvanite_opener_plugin STATIC ${CMAKE_CURRENT_LIST_DIR}/opener_plugin.cpp)
target_include_directories(corvanite_opener_plugin PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_opener_plugin PUBLIC corvanite_invoke_bridge PRIVATE PkgConfig::CORVANITE_GIO)
