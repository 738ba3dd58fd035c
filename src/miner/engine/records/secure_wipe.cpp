#include "miner/engine/records/secure_wipe.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <string.h>
#endif

namespace corvanite {

void secure_wipe(void* data, std::size_t size) noexcept {
  if (data == nullptr || size == 0) return;
#ifdef _WIN32
  SecureZeroMemory(data, size);
#else
  explicit_bzero(data, size);
#endif
}

void secure_wipe(std::string& text) noexcept {
  // data() of a string covers capacity() + 1 bytes; the terminator stays 0.
  secure_wipe(text.data(), text.capacity());
  text.clear();
}

void secure_wipe(std::vector<std::string>& words) noexcept {
  for (auto& word : words) secure_wipe(word);
  words.clear();
}

}  // namespace corvanite
