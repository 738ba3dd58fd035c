#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvanite {

// The installed TON mnemonic word list. Immutable once built; a search holds its own shared
// reference, so installing a newer list never reaches a running search.
struct MnemonicWordlist {
  std::vector<std::string> words;  // trimmed, non-empty, only 'a'..'z', in the order given
  std::size_t count = 0;           // words.size()
  bool power_of_two = false;       // count is 1, 2, 4, ... (2048 in practice)
  std::size_t mask = 0;            // count - 1
};

inline constexpr std::size_t kMinimumWordlistSize = 2048;
inline constexpr std::string_view kWordlistTooShortError = "TON mnemonic wordlist must contain 2048 words";
inline constexpr std::string_view kWordlistInvalidError = "TON mnemonic wordlist contains invalid words";

struct WordlistBuildResult {
  std::shared_ptr<const MnemonicWordlist> list;  // set on success
  std::string error;                             // one of the two texts above on failure
};

// Validates and builds a list as `init_words` installs it: fewer than 2048 entries is refused
// before anything else; each entry is trimmed of Unicode white space and must then be a
// non-empty run of lower-case ASCII letters. Duplicates are allowed.
WordlistBuildResult build_mnemonic_wordlist(const std::vector<std::string>& words);


}  // namespace corvanite
