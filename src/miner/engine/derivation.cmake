# TON wallet address derivation: word list, generator, PBKDF2 lane kernels, key and address.

if(NOT TARGET PkgConfig::SODIUM)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
endif()

add_library(corvanite_mnemonic_wordlist STATIC ${CMAKE_CURRENT_LIST_DIR}/mnemonic_wordlist.cpp)
target_include_directories(corvanite_mnemonic_wordlist PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_mnemonic_wordlist PUBLIC corvanite_records)

# Each SIMD kernel gets its own instruction set; the rest of the binary runs on any x86-64, and
# the kernel is chosen at run time from the CPU's features.
set(_corvanite_kernel_dir ${CMAKE_CURRENT_LIST_DIR})
set_source_files_properties(${_corvanite_kernel_dir}/pbkdf2_kernel_avx512.cpp PROPERTIES COMPILE_OPTIONS "-mavx512f")
set_source_files_properties(${_corvanite_kernel_dir}/pbkdf2_kernel_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2")

add_library(corvanite_pbkdf2 STATIC
  ${_corvanite_kernel_dir}/sha512.cpp
  ${_corvanite_kernel_dir}/pbkdf2_lanes.cpp
  ${_corvanite_kernel_dir}/pbkdf2_kernel_portable.cpp
  ${_corvanite_kernel_dir}/pbkdf2_kernel_avx2.cpp
  ${_corvanite_kernel_dir}/pbkdf2_kernel_avx512.cpp)
target_include_directories(corvanite_pbkdf2 PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_pbkdf2 PUBLIC PkgConfig::SODIUM)

add_library(corvanite_derivation STATIC
  ${_corvanite_kernel_dir}/worker_scratch.cpp
  ${_corvanite_kernel_dir}/worker_rng.cpp
  ${_corvanite_kernel_dir}/draw_phrase.cpp
  ${_corvanite_kernel_dir}/derivation.cpp
  ${_corvanite_kernel_dir}/wallet_address.cpp
  ${_corvanite_kernel_dir}/derivation_lanes.cpp)
target_include_directories(corvanite_derivation PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(corvanite_derivation PUBLIC corvanite_pbkdf2 corvanite_mnemonic_wordlist corvanite_random_source
                                                  PkgConfig::SODIUM)
