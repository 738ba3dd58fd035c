add_library(corvanite_records STATIC
  ${CMAKE_CURRENT_LIST_DIR}/miner_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/secure_wipe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unicode_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_text_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_reader.cpp)
target_include_directories(corvanite_records PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_records PUBLIC nlohmann_json::nlohmann_json)
