/*
 * Encodes the vault State as a flat little-endian byte stream and decodes it back with strict
 * bounds checks. Writer appends fixed-width integers, ids, byte strings prefixed with a u64
 * length, one-byte presence tags and (seconds, nanoseconds) times into a guarded buffer. Reader
 * consumes the same shapes in the same order, so read_client has to mirror serialize_state field
 * for field. Reader keeps the first error text it meets and each failed step returns false, so
 * callers only chain and test the results.
 */
#include "main/vault/vault_state.h"

#include <algorithm>
#include <limits>

namespace corvanite::vault {
namespace {

constexpr std::uint32_t kNanosPerSecond = 1'000'000'000;
// The latest second that std::chrono::system_clock (64-bit nanoseconds) can still hold.
constexpr std::uint64_t kMaxClockSeconds =
    static_cast<std::uint64_t>(std::chrono::system_clock::duration::max().count() /
                               (std::chrono::system_clock::period::den / std::chrono::system_clock::period::num)) -
    1;

class Writer {
 public:
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void id(const Id& v) { out_.insert(out_.end(), v.begin(), v.end()); }
  void bytes(const SecureBytes& v) {
    u64(v.size());
    out_.insert(out_.end(), v.begin(), v.end());
  }
  bool time(std::uint64_t seconds, std::uint32_t nanos) {
    // Only normalised times are written. Nanoseconds of one second or more make the whole
    // serialization fail.
    if (nanos >= kNanosPerSecond) return false;
    u64(seconds);
    u32(nanos);
    return true;
  }
  SecureBytes take() { return std::move(out_); }

 private:
  SecureBytes out_;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  const std::string& error() const { return error_; }

  bool u8(std::uint8_t& v) {
    if (!need(1)) return false;
    v = in_[pos_++];
    return true;
  }
  bool u32(std::uint32_t& v) {
    if (!need(4)) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{in_[pos_++]} << (8 * i);
    return true;
  }
  bool u64(std::uint64_t& v) {
    if (!need(8)) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{in_[pos_++]} << (8 * i);
    return true;
  }
  bool id(Id& v) {
    if (!need(v.size())) return false;
    std::copy_n(in_.begin() + static_cast<std::ptrdiff_t>(pos_), v.size(), v.begin());
    pos_ += v.size();
    return true;
  }
  bool bytes(SecureBytes& v) {
    std::uint64_t size = 0;
    // The u64 length is checked against the bytes that are left before the copy, so a huge stated
    // size fails as an early end instead of allocating.
    if (!u64(size) || !need(size)) return false;
    v.assign(in_.begin() + static_cast<std::ptrdiff_t>(pos_), in_.begin() + static_cast<std::ptrdiff_t>(pos_ + size));
    pos_ += size;
    return true;
  }
  bool tag(bool& present) {
    std::uint8_t t = 0;
    if (!u8(t)) return false;
    // A tag is exactly 0 for absent or 1 for present, and any other byte is an error.
    if (t > 1) return fail("vault state has an optional tag of " + std::to_string(t));
    present = t == 1;
    return true;
  }
  // A count of items that each take at least min_item bytes: a count the input cannot hold is an early end.
  bool count(std::uint64_t& n, std::size_t min_item) {
    if (!u64(n)) return false;
    // Dividing the remaining bytes keeps a forged count from driving a huge resize. For example,
    // 100 bytes left with items of 32 bytes allows at most 3 items.
    if (n > (in_.size() - pos_) / min_item) return fail(ended_early());
    return true;
  }
  bool timestamp(Timestamp& t) {
    if (!u64(t.seconds) || !u32(t.nanoseconds)) return false;
    // Stored nanoseconds may exceed a second and are carried into the seconds, so 5 s and
    // 2500000000 ns become 7 s and 500000000 ns.
    const std::uint64_t carry = t.nanoseconds / kNanosPerSecond;
    // kMaxClockSeconds is the clock's largest tick count divided by ticks per second, less one.
    // With nanosecond ticks that is 9223372036854775807 / 1000000000 = 9223372036, giving
    // 9223372035, which keeps to_time_point within range.
    if (t.seconds > kMaxClockSeconds - carry) return fail("vault state holds a time beyond the clock's range");
    t.seconds += carry;
    t.nanoseconds %= kNanosPerSecond;
    return true;
  }
  bool interval(Interval& d) {
    if (!u64(d.seconds) || !u32(d.nanoseconds)) return false;
    const std::uint64_t carry = d.nanoseconds / kNanosPerSecond;
    // Intervals do not need to fit the clock. The only check is that the u64 seconds must not
    // wrap.
    if (d.seconds > std::numeric_limits<std::uint64_t>::max() - carry)
      return fail("vault state holds an interval that overflows");
    d.seconds += carry;
    d.nanoseconds %= kNanosPerSecond;
    return true;
  }

 private:
  static std::string ended_early() { return "vault state ends early"; }
  bool need(std::uint64_t n) {
    if (n > in_.size() - pos_) return fail(ended_early());
    return true;
  }
  bool fail(std::string text) {
    // Only the first failure is recorded, so later failures keep the text that named the real
    // cause.
    if (error_.empty()) error_ = std::move(text);
    return false;
  }

  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  std::string error_;
};

bool write_timestamp(Writer& w, const Timestamp& t) { return w.time(t.seconds, t.nanoseconds); }

bool write_optional_timestamp(Writer& w, const std::optional<Timestamp>& t) {
  w.u8(t ? 1 : 0);
  return !t || write_timestamp(w, *t);
}

bool read_optional_timestamp(Reader& r, std::optional<Timestamp>& t) {
  bool present = false;
  if (!r.tag(present)) return false;
  if (!present) {
    t.reset();
    return true;
  }
  t.emplace();
  return r.timestamp(*t);
}

bool read_client(Reader& r, Client& c) {
  std::uint64_t n = 0;
  // Each key entry is at least an id plus a length. The record bound below counts two ids, a data
  // length, a tag and a blob length.
  if (!r.id(c.id) || !r.count(n, 24 + 8)) return false;
  c.keys.resize(n);
  for (auto& [vault_id, key] : c.keys)
    if (!r.id(vault_id) || !r.bytes(key)) return false;
  if (!r.count(n, 24 + 8 + 8)) return false;
  c.vaults.resize(n);
  for (auto& v : c.vaults) {
    std::uint64_t records = 0;
    if (!r.id(v.id) || !r.bytes(v.key) || !r.count(records, 24 + 24 + 8 + 1 + 8)) return false;
    v.records.resize(records);
    for (auto& [record_id, record] : v.records) {
      bool has_extra = false;
      // A record's extra bytes appear only after a tag of 1, between its data and its blob.
      if (!r.id(record_id) || !r.id(record.id) || !r.bytes(record.data) || !r.tag(has_extra)) return false;
      if (has_extra) {
        record.extra.emplace();
        if (!r.bytes(*record.extra)) return false;
      }
      if (!r.bytes(record.blob)) return false;
    }
  }
  if (!r.count(n, 8 + 8 + 1)) return false;
  c.store.resize(n);
  for (auto& e : c.store)
    if (!r.bytes(e.key) || !r.bytes(e.value) || !read_optional_timestamp(r, e.expiry)) return false;
  bool has_interval = false;
  if (!r.tag(has_interval)) return false;
  if (has_interval) {
    c.scan_interval.emplace();
    if (!r.interval(*c.scan_interval)) return false;
  }
  return r.timestamp(c.created_at) && read_optional_timestamp(r, c.last_scan);
}

}  // namespace

std::optional<Timestamp> timestamp_from(std::chrono::system_clock::time_point when) {
  const auto since = when.time_since_epoch();
  // Times before the epoch give no Timestamp, because its fields are unsigned.
  if (since.count() < 0) return std::nullopt;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  return Timestamp{static_cast<std::uint64_t>(seconds.count()), static_cast<std::uint32_t>(nanos.count())};
}

std::chrono::system_clock::time_point to_time_point(const Timestamp& when) {
  // Seconds and nanoseconds are summed as nanoseconds and then converted to the clock's tick.
  // parse_state bounds seconds by kMaxClockSeconds.
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(when.seconds) + std::chrono::nanoseconds(when.nanoseconds)));
}

std::optional<SecureBytes> serialize_state(const State& state) {
  Writer w;
  w.u64(state.clients.size());
  for (const auto& c : state.clients) {
    w.id(c.id);
    w.u64(c.keys.size());
    for (const auto& [vault_id, key] : c.keys) {
      w.id(vault_id);
      w.bytes(key);
    }
    w.u64(c.vaults.size());
    for (const auto& v : c.vaults) {
      w.id(v.id);
      w.bytes(v.key);
      w.u64(v.records.size());
      for (const auto& [record_id, record] : v.records) {
        w.id(record_id);
        w.id(record.id);
        w.bytes(record.data);
        w.u8(record.extra ? 1 : 0);
        if (record.extra) w.bytes(*record.extra);
        w.bytes(record.blob);
      }
    }
    w.u64(c.store.size());
    for (const auto& e : c.store) {
      w.bytes(e.key);
      w.bytes(e.value);
      if (!write_optional_timestamp(w, e.expiry)) return std::nullopt;
    }
    w.u8(c.scan_interval ? 1 : 0);
    // A scan interval goes through the same nanosecond check as the timestamps.
    if (c.scan_interval && !w.time(c.scan_interval->seconds, c.scan_interval->nanoseconds)) return std::nullopt;
    if (!write_timestamp(w, c.created_at) || !write_optional_timestamp(w, c.last_scan)) return std::nullopt;
  }
  return w.take();
}

std::optional<State> parse_state(std::span<const std::uint8_t> bytes, std::string* error) {
  Reader r(bytes);
  State state;
  std::uint64_t clients = 0;
  // The smallest client: id, three zero counts, absent interval, creation time, absent last scan.
  bool ok = r.count(clients, 24 + 8 + 8 + 8 + 1 + 12 + 1);
  // The minimum used just above is 24 + 8 + 8 + 8 + 1 + 12 + 1 = 62 bytes per client, so n clients
  // need at least 62n bytes left.
  if (ok) {
    state.clients.resize(clients);
    for (auto& c : state.clients)
      if (!(ok = read_client(r, c))) break;
  }
  if (!ok) {
    // r.error() holds the first failure from any nested read.
    if (error != nullptr) *error = r.error();
    return std::nullopt;
  }
  return state;
}

}  // namespace corvanite::vault
