/*
 * Pins the byte layout of serialized vault state and what the parser refuses. Expected bytes are
 * built by hand, so a layout change fails here and not only in round trips. The layout is: an
 * 8-byte client count, then for each client a 24-byte id, 8-byte counts for key map, vaults and
 * store, the optional scan interval, the created time (8-byte seconds, 4-byte nanoseconds) and the
 * optional last scan. Each optional is a tag byte, 0 or 1, followed by the value when the tag is
 * 1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "main/vault/vault_state.h"
#include "vault_test_support.h"

namespace corvanite::vault {
namespace {

using testing::desktop_state;
using testing::full_state;
using testing::secure;

// Writes the low width bytes of v, least significant first. For example, le(0x0102, 2) gives
// {0x02, 0x01}.
std::vector<std::uint8_t> le(std::uint64_t v, int width) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

void append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

TEST(VaultState, ClientWithNoStoreEntriesHasTheExactLayout) {
  State state;
  Client c;
  c.id = client_id(kDesktopClientName);
  c.created_at = {0x0102030405060708ull, 0x0a0b0c0d};
  state.clients.push_back(c);
  std::vector<std::uint8_t> want = le(1, 8);
  want.insert(want.end(), c.id.begin(), c.id.end());
  append(want, le(0, 8));  // key map
  append(want, le(0, 8));  // vaults
  append(want, le(0, 8));  // store
  want.push_back(0);       // scan interval absent
  append(want, le(0x0102030405060708ull, 8));
  append(want, le(0x0a0b0c0d, 4));
  want.push_back(0);  // last scan absent
  const auto bytes = serialize_state(state);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin(), bytes->end()), want);
}

TEST(VaultState, StoreEntryLayout) {
  State state;
  Client c;
  c.store.push_back({secure("k"), secure("vv"), Timestamp{5, 6}});
  state.clients.push_back(c);
  const auto bytes = serialize_state(state);
  ASSERT_TRUE(bytes);
  std::vector<std::uint8_t> entry = le(1, 8);
  append(entry, le(1, 8));
  entry.push_back('k');
  append(entry, le(2, 8));
  entry.push_back('v');
  entry.push_back('v');
  entry.push_back(1);
  append(entry, le(5, 8));
  append(entry, le(6, 4));
  // 8 (client count) + 24 (id) + 8 (key map count) + 8 (vault count) puts the store count at
  // offset 48. The entry bytes are the count 1, each text as length then bytes, and tag 1 with the
  // expiry's seconds and nanoseconds.
  const std::size_t at = 8 + 24 + 8 + 8;
  EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin() + at, bytes->begin() + static_cast<std::ptrdiff_t>(at + entry.size())), entry);
}

TEST(VaultState, RoundTripsEveryPart) {
  for (const State& state : {State{}, desktop_state(), full_state()}) {
    const auto bytes = serialize_state(state);
    ASSERT_TRUE(bytes);
    std::string error;
    const auto back = parse_state(*bytes, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, state);
  }
}

TEST(VaultState, EveryEarlyEndIsRefused) {
  const auto bytes = serialize_state(full_state());
  ASSERT_TRUE(bytes);
  // Every proper prefix, including length 0, must give the same early-end message.
  for (std::size_t len = 0; len < bytes->size(); ++len) {
    std::string error;
    EXPECT_FALSE(parse_state(std::span(bytes->data(), len), &error)) << len;
    EXPECT_EQ(error, "vault state ends early") << len;
  }
}

TEST(VaultState, OptionalTagOfTwoIsRefused) {
  const State state = desktop_state();
  auto bytes = serialize_state(state);
  ASSERT_TRUE(bytes);
  // The last byte is the last-scan tag; the one 13 bytes before it the scan-interval tag.
  for (std::size_t at : {bytes->size() - 1, bytes->size() - 14}) {
    auto changed = *bytes;
    // Both tags must be 0 in desktop_state, or the test would not be changing a tag. The 12 bytes
    // between them are the created time.
    ASSERT_EQ(changed[at], 0);
    changed[at] = 2;
    std::string error;
    EXPECT_FALSE(parse_state(changed, &error));
    EXPECT_EQ(error, "vault state has an optional tag of 2");
  }
}

TEST(VaultState, HugeCountsAreAnEarlyEndNotAnAllocation) {
  // A client count of 2^64-1 with nothing after it must be reported as an early end.
  std::vector<std::uint8_t> bytes = le(~0ull, 8);
  std::string error;
  EXPECT_FALSE(parse_state(bytes, &error));
  EXPECT_EQ(error, "vault state ends early");
  auto state = serialize_state(desktop_state());
  std::vector<std::uint8_t> changed(state->begin(), state->end());
  // Offset 48 is the low byte of the store count. desktop_state has 3 entries, so the count
  // becomes 255 and the data runs out.
  changed[8 + 24 + 8 + 8] = 0xff;  // store count
  EXPECT_FALSE(parse_state(changed, &error));
}

TEST(VaultState, TimesBeyondTheClockAreRefusedAndNanosecondsCarry) {
  State state;
  Client c;
  c.created_at = {100, 0};
  state.clients.push_back(c);
  auto bytes = serialize_state(state);
  std::vector<std::uint8_t> b(bytes->begin(), bytes->end());
  // The created time starts 13 bytes from the end: 8 seconds, 4 nanoseconds, then the last-scan
  // tag.
  const std::size_t created = b.size() - 1 - 12;
  // 2.5e9 nanoseconds carry into the seconds, as the platform's time type does.
  auto carried = b;
  const auto nanos = le(2'500'000'000u, 4);
  std::copy(nanos.begin(), nanos.end(), carried.begin() + static_cast<std::ptrdiff_t>(created + 8));
  std::string error;
  auto parsed = parse_state(carried, &error);
  ASSERT_TRUE(parsed) << error;
  // 100 s plus 2,500,000,000 ns gives 102 s and 500,000,000 ns.
  EXPECT_EQ(parsed->clients[0].created_at, (Timestamp{102, 500'000'000}));
  auto huge = b;
  const auto seconds = le(~0ull, 8);
  std::copy(seconds.begin(), seconds.end(), huge.begin() + static_cast<std::ptrdiff_t>(created));
  EXPECT_FALSE(parse_state(huge, &error));
  EXPECT_EQ(error, "vault state holds a time beyond the clock's range");
}

TEST(VaultState, TimesBefore1970CannotBeWritten) {
  // A time before the epoch gives no Timestamp.
  EXPECT_FALSE(timestamp_from(std::chrono::system_clock::time_point(std::chrono::seconds(-1))));
  const auto t = timestamp_from(std::chrono::system_clock::time_point(std::chrono::milliseconds(1500)));
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, (Timestamp{1, 500'000'000}));
  State state;
  Client c;
  c.created_at = {1, 1'000'000'000};
  state.clients.push_back(c);
  // The parser carries extra nanoseconds, but the writer refuses a stored nanosecond field of 1e9.
  EXPECT_FALSE(serialize_state(state));
}

}  // namespace
}  // namespace corvanite::vault
