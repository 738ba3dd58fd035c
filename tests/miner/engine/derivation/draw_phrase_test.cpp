/*
 * Checks draw_phrase against a second WorkerRng seeded with the same key, showing how raw
 * keystream draws become word indices and how many keystream words one phrase consumes. make_list
 * builds synthetic lists of distinct equal-length words, so each index can be read back from the
 * phrase text. Other cases lengthen one word to probe the 384-byte phrase limit, confirm that a
 * dropped phrase still uses up its draws, and check the spacing of phrases built from the standard
 * list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "miner/engine/derivation/draw_phrase.h"
#include "test_support.h"

namespace corvanite {
namespace {

const std::uint8_t kKey[32] = {9, 8, 7, 6, 5, 4, 3, 2, 1};

// Distinct words of one length, so every index can be told from the phrase.
MnemonicWordlist make_list(std::size_t count, std::size_t word_len = 3) {
  MnemonicWordlist list;
  for (std::size_t i = 0; i < count; ++i) {
    std::string w(word_len, 'a');
    // Writes i in base 26 into the rightmost letters, so with length 3 index 1 becomes "aab";
    // indices stay distinct while count is at most 26 to the power of word_len.
    for (std::size_t k = 0, v = i; k < word_len && v; ++k, v /= 26) w[word_len - 1 - k] = static_cast<char>('a' + v % 26);
    list.words.push_back(w);
  }
  list.count = count;
  // 2048 and 4096 set power_of_two; mask is always count - 1, and the tests use it only when the
  // flag is set.
  list.power_of_two = (count & (count - 1)) == 0;
  list.mask = count - 1;
  return list;
}

std::string phrase_of(const WorkerScratch& s) { return {reinterpret_cast<const char*>(s.phrase), s.phrase_len}; }

// 2048 words take 11 bits each; one 64-bit draw yields five 11-bit fields, so four draws give 20
// words and a fifth gives the last four.
TEST(DrawPhrase, TwoThousandFortyEightWordsUseFiveSixtyFourBitDraws) {
  MnemonicWordlist list = make_list(2048, 3);
  WorkerRng rng(kKey), reference(kKey);
  WorkerScratch scratch{};
  ASSERT_EQ(draw_phrase(rng, list, scratch), DrawResult::drawn);
  std::vector<WordIndex> expected;
  for (int draw = 0; draw < 5; ++draw) {
    std::uint64_t bits = reference.next_u64();
    // Field k is bits 11k to 11k+10; the first four draws give five fields each and the fifth
    // gives four, making 24.
    for (int k = 0; k < (draw < 4 ? 5 : 4); ++k) expected.push_back(static_cast<WordIndex>((bits >> (11 * k)) & 2047));
  }
  EXPECT_EQ(std::vector<WordIndex>(scratch.word_indices, scratch.word_indices + 24), expected);
  // Five 64-bit draws advance the read position by 10, two keystream words per draw.
  EXPECT_EQ(rng.read_position(), 10U);  // ten keystream words a phrase
  std::string joined;
  for (std::size_t i = 0; i < 24; ++i) joined += (i ? " " : "") + list.words[expected[i]];
  EXPECT_EQ(phrase_of(scratch), joined);
  // 24 words of three bytes plus 23 separating spaces: 72 + 23 = 95 bytes.
  EXPECT_EQ(scratch.phrase_len, 24U * 3 + 23);
}

TEST(DrawPhrase, OtherCountsUseOneThirtyTwoBitDrawPerWord) {
  // 2049 and 3000 take the modulo path and 4096 the mask path; each word uses one 32-bit draw, so
  // the position ends at 24.
  for (std::size_t count : {2049UL, 4096UL, 3000UL}) {
    MnemonicWordlist list = make_list(count, 3);
    WorkerRng rng(kKey), reference(kKey);
    WorkerScratch scratch{};
    ASSERT_EQ(draw_phrase(rng, list, scratch), DrawResult::drawn);
    for (std::size_t i = 0; i < 24; ++i) {
      std::uint32_t draw = reference.next_u32();
      WordIndex expected = static_cast<WordIndex>(list.power_of_two ? draw & list.mask : draw % count);
      EXPECT_EQ(scratch.word_indices[i], expected) << count << " word " << i;
    }
    EXPECT_EQ(rng.read_position(), 24U);
  }
}

// The last word of a known phrase is lengthened until the phrase is 384 or 385 bytes.
TEST(DrawPhrase, ThreeHundredEightyFourBytesAreDrawnAndOneMoreIsDropped) {
  for (std::size_t wanted : {384UL, 385UL}) {
    MnemonicWordlist list = make_list(2048, 8);
    WorkerRng probe(kKey);
    WorkerScratch scratch{};
    ASSERT_EQ(draw_phrase(probe, list, scratch), DrawResult::drawn);
    WordIndex last = scratch.word_indices[23];
    // The last index must appear only once, so lengthening that one word changes only the final
    // slot.
    ASSERT_EQ(std::count(scratch.word_indices, scratch.word_indices + 24, last), 1);
    // With 8-byte words the phrase is 24 × 8 + 23 = 215 bytes, so reaching 384 grows the last word
    // by 169 bytes to 177.
    list.words[last].resize(8 + (wanted - scratch.phrase_len), 'z');
    WorkerRng rng(kKey);
    WorkerScratch again{};
    DrawResult r = draw_phrase(rng, list, again);
    // 384 bytes is accepted and 385 dropped, so 384 is the longest phrase kept.
    EXPECT_EQ(r, wanted == 384 ? DrawResult::drawn : DrawResult::dropped);
    if (r == DrawResult::drawn) {
      EXPECT_EQ(again.phrase_len, 384U);
    }
  }
}

TEST(DrawPhrase, OverlongFirstWordDropsThePhrase) {
  MnemonicWordlist list = make_list(2048, 400);
  WorkerRng rng(kKey);
  WorkerScratch scratch{};
  EXPECT_EQ(draw_phrase(rng, list, scratch), DrawResult::dropped);
  // Dropping still advances the generator by a full phrase, so later phrases stay in step with a
  // replay of the same key.
  EXPECT_EQ(rng.read_position(), 10U);  // the draw still used its keystream words
}

TEST(DrawPhrase, StandardListGivesTwentyFourWordsWithoutTrailingSpace) {
  // make_list only supplies the count, flag and mask here; its words are replaced by the standard
  // list.
  MnemonicWordlist list = make_list(2048);
  list.words = testing::bip39_words();
  ASSERT_EQ(list.words.size(), 2048U);
  WorkerRng rng(kKey);
  WorkerScratch scratch{};
  for (int n = 0; n < 200; ++n) {
    ASSERT_EQ(draw_phrase(rng, list, scratch), DrawResult::drawn);
    std::string p = phrase_of(scratch);
    EXPECT_NE(p.back(), ' ');
    EXPECT_EQ(std::count(p.begin(), p.end(), ' '), 23);
  }
}

}  // namespace
}  // namespace corvanite
