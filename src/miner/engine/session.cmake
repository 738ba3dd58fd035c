# Search sessions: workers on the lane kernels, their pool, the monitor and the thread benchmark.
add_library(corvanite_session STATIC
  ${CMAKE_CURRENT_LIST_DIR}/miner_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/found_channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/throttle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_worker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/miner_monitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread_benchmark.cpp)
target_include_directories(corvanite_session PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_session PUBLIC corvanite_records corvanite_pattern corvanite_derivation
  corvanite_named_thread corvanite_keep_awake corvanite_system_information Threads::Threads)
