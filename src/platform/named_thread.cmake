# Threads with role names, their start errors in the system's words.
add_library(corvanite_named_thread STATIC
  ${CMAKE_CURRENT_LIST_DIR}/named_thread.cpp)
target_include_directories(corvanite_named_thread PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_named_thread PUBLIC corvanite_os_error Threads::Threads)
