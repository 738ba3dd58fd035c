/*
 * Checks the validation done by build_mnemonic_wordlist: the exact error texts for a wrong word
 * count and for bad words, the trimming of Unicode white space, and the count, power_of_two and
 * mask fields of an accepted list. valid_words builds lists of any size that pass validation, so a
 * single slot can be replaced by the entry under test. A final case loads the standard list and
 * checks its first and last words.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "miner/engine/derivation/mnemonic_wordlist.h"
#include "test_support.h"

namespace corvanite {
namespace {

std::vector<std::string> valid_words(std::size_t n) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < n; ++i) {
    std::string w;
    // Writes i + 1 in base 26, lowest digit first; starting at 1 means no word is empty, and since
    // the last letter written is never 'a', every word is distinct.
    for (std::size_t v = i + 1; v; v /= 26) w += static_cast<char>('a' + v % 26);
    words.push_back(w);
  }
  return words;
}

TEST(MnemonicWordlist, TooShortIsRefusedBeforeWordsAreLookedAt) {
  // The list is one word short and also holds an uppercase word; only the count error comes back,
  // so the count is checked first.
  auto words = valid_words(2047);
  words[5] = "Bad";
  auto r = build_mnemonic_wordlist(words);
  EXPECT_EQ(r.list, nullptr);
  EXPECT_EQ(r.error, "TON mnemonic wordlist must contain 2048 words");
}

TEST(MnemonicWordlist, InvalidWordsAreRefused) {
  // In turn: uppercase, empty, spaces only, a digit, a non-ASCII letter, an inner space and a
  // hyphen, each placed alone in an otherwise valid list.
  const char* bad[] = {"Abandon", "", "   ", "ab1", "caf\xC3\xA9", "two words", "a-b"};
  for (const char* b : bad) {
    auto words = valid_words(2048);
    words[100] = b;
    auto r = build_mnemonic_wordlist(words);
    EXPECT_EQ(r.list, nullptr) << b;
    EXPECT_EQ(r.error, "TON mnemonic wordlist contains invalid words") << b;
  }
}

TEST(MnemonicWordlist, WordsAreTrimmedOfUnicodeWhiteSpace) {
  auto words = valid_words(2048);
  // Surrounding ASCII and Unicode white space is stripped rather than refused.
  words[0] = " \tabandon\n";
  words[1] = "\xC2\xA0" "ability" "\xE3\x80\x80";  // no-break space, ideographic space
  words[2] = "\xE2\x80\x83" "able" "\xC2\x85";      // em space, next line
  auto r = build_mnemonic_wordlist(words);
  ASSERT_NE(r.list, nullptr) << r.error;
  EXPECT_EQ(r.list->words[0], "abandon");
  EXPECT_EQ(r.list->words[1], "ability");
  EXPECT_EQ(r.list->words[2], "able");
}

TEST(MnemonicWordlist, CountFlagAndMask) {
  struct Case {
    std::size_t n;
    bool power_of_two;
  };
  // mask is count - 1 even when count is not a power of two, as with 2049.
  for (Case c : {Case{2048, true}, Case{2049, false}, Case{4096, true}}) {
    auto r = build_mnemonic_wordlist(valid_words(c.n));
    ASSERT_NE(r.list, nullptr);
    EXPECT_EQ(r.list->count, c.n);
    EXPECT_EQ(r.list->power_of_two, c.power_of_two);
    EXPECT_EQ(r.list->mask, c.n - 1);
  }
}

TEST(MnemonicWordlist, StandardListIsAccepted) {
  auto r = build_mnemonic_wordlist(testing::bip39_words());
  ASSERT_NE(r.list, nullptr) << r.error;
  EXPECT_EQ(r.list->words.front(), "abandon");
  EXPECT_EQ(r.list->words.back(), "zoo");
}

}  // namespace
}  // namespace corvanite
