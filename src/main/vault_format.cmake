# The vault key and the vault file: age v1 (scrypt) around one LZ4 block of the vault state.
pkg_check_modules(CORVANITE_SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium)
pkg_check_modules(CORVANITE_LZ4 REQUIRED IMPORTED_TARGET GLOBAL liblz4)
add_library(corvanite_vault_format STATIC
  ${CMAKE_CURRENT_LIST_DIR}/secure_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/age_base64.cpp
  ${CMAKE_CURRENT_LIST_DIR}/age_envelope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lz4_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vault_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vault_key.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vault_file.cpp)
target_include_directories(corvanite_vault_format PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_vault_format
  PUBLIC PkgConfig::CORVANITE_SODIUM corvanite_app_data corvanite_random_source
  PRIVATE PkgConfig::CORVANITE_LZ4 corvanite_build_settings)
