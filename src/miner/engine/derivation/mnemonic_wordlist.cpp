/*
 * Validates a raw word list and builds the shared immutable MnemonicWordlist, including the count,
 * mask and power-of-two flag that draw_phrase uses to turn random bits into indices.
 */
#include "miner/engine/derivation/mnemonic_wordlist.h"

#include "miner/engine/records/unicode_text.h"

#include <cstdint>

namespace corvanite {

namespace {

bool is_valid_word(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    // Any byte outside a..z rejects the word, including upper case, inner spaces and the bytes of
    // non-ASCII UTF-8, whether char is signed or not.
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

}  // namespace


WordlistBuildResult build_mnemonic_wordlist(const std::vector<std::string>& words) {
  WordlistBuildResult result;
  if (words.size() < kMinimumWordlistSize) {
    result.error = kWordlistTooShortError;
    return result;
  }
  auto list = std::make_shared<MnemonicWordlist>();
  list->words.reserve(words.size());
  for (const std::string& entry : words) {
    std::string_view word = trim_unicode_whitespace(entry);
    if (!is_valid_word(word)) {
      result.error = kWordlistInvalidError;
      return result;
    }
    // The trimmed view is copied into a string that the list owns.
    list->words.emplace_back(word);
  }
  list->count = list->words.size();
  // count is at least 2048 here, so count - 1 cannot wrap. For example, 2048 & 2047 is 0, which
  // makes the list a power of two with mask 2047.
  list->power_of_two = (list->count & (list->count - 1)) == 0;
  list->mask = list->count - 1;
  result.list = std::move(list);
  return result;
}

}  // namespace corvanite
