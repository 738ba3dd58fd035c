# Asking the system to stay awake while a search runs.
add_library(corvanite_keep_awake STATIC ${CMAKE_CURRENT_LIST_DIR}/keep_awake.cpp)
target_include_directories(corvanite_keep_awake PUBLIC ${PROJECT_SOURCE_DIR}/src)
