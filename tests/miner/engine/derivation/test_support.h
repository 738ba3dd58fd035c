#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "miner/engine/derivation/pbkdf2_lanes.h"

namespace corvanite::testing {

inline std::vector<std::string> bip39_words() {
  std::vector<std::string> words;
  std::ifstream in(CORVANITE_BIP39_LIST);
  for (std::string w; std::getline(in, w);) words.push_back(w);
  return words;
}

// Every kernel this machine can run: the tests hold each of them, not only the dispatched one.
inline std::vector<const Pbkdf2Kernel*> supported_kernels() {
  std::vector<const Pbkdf2Kernel*> out;
  for (const Pbkdf2Kernel& k : all_pbkdf2_kernels()) {
    if (pbkdf2_kernel_supported(k)) out.push_back(&k);
  }
  return out;
}

inline std::string hex(const std::uint8_t* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

}  // namespace corvanite::testing
