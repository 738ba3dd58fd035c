# One function on a thread with a chosen stack reservation (the configuration is built on one).
add_library(corvanite_stack_thread STATIC ${CMAKE_CURRENT_LIST_DIR}/stack_thread.cpp)
target_include_directories(corvanite_stack_thread PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_stack_thread PUBLIC Threads::Threads PRIVATE corvanite_named_thread)
