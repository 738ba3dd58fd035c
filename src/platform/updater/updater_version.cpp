/*
 * Parses semantic version text into a Version and orders two Versions. parse_version reads the
 * three dot-separated numbers, then an optional '-' pre-release part and '+' build part. It checks
 * identifier characters and leading zeros and throws UpdaterError quoting the input. compare
 * orders by the numbers, then the pre-release part, then the build part, splitting each part at
 * dots and comparing identifier by identifier.
 */
#include "platform/updater/updater_version.h"

#include <charconv>
#include <vector>

#include "platform/updater/updater_error.h"

namespace corvanite::updater {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view s) {
  for (char c : s)
    if (!is_digit(c)) return false;
  return !s.empty();
}

// Every parse error goes through here, so the message always quotes the whole input; for "1.x" it
// ends with "expected the minor number".
[[noreturn]] void fail(std::string_view text, std::string_view why) {
  throw UpdaterError("invalid semantic version `" + std::string(text) + "`: " + std::string(why));
}

// Always returns at least one piece: "a..b" gives a, an empty piece and b, and "" gives one empty
// piece, which check_identifiers reports as an empty identifier.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// Pre-release identifiers: numeric ones by value and below alphanumeric ones, which compare as ASCII.
std::strong_ordering compare_pre(std::string_view a, std::string_view b) {
  // An absent pre-release part ranks above any present one, so 1.0.0 > 1.0.0-rc.1.
  if (a.empty() || b.empty()) {
    if (a.empty() && b.empty()) return std::strong_ordering::equal;
    return a.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const auto pa = split_dots(a);
  const auto pb = split_dots(b);
  for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
    const bool na = all_digits(pa[i]), nb = all_digits(pb[i]);
    std::strong_ordering o = std::strong_ordering::equal;
    if (na && nb) {
      // parse_version has rejected leading zeros in pre-release numbers, so comparing length and
      // then text gives numeric order without converting, e.g. 9 < 10 by length.
      o = pa[i].size() <=> pb[i].size();  // no leading zeros, so longer is larger
      if (o == 0) o = pa[i].compare(pb[i]) <=> 0;
    } else if (na != nb) {
      o = na ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
      o = pa[i].compare(pb[i]) <=> 0;
    }
    if (o != 0) return o;
  }
  // When all shared identifiers match, the part with more identifiers ranks higher: alpha <
  // alpha.1.
  return pa.size() <=> pb.size();
}

// Build identifiers break ties only: numeric ones by value (then by length, so 1 < 01), below
// alphanumeric ones; an absent build part is lowest.
std::strong_ordering compare_build(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) {
    if (a.empty() && b.empty()) return std::strong_ordering::equal;
    return a.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  const auto pa = split_dots(a);
  const auto pb = split_dots(b);
  for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
    const bool na = all_digits(pa[i]), nb = all_digits(pb[i]);
    std::strong_ordering o = std::strong_ordering::equal;
    if (na && nb) {
      // Leading zeros are stripped to compare values, and the original lengths break ties: 007 and
      // 7 have the same value, then 7 (length 1) < 007 (length 3).
      std::string_view va = pa[i], vb = pb[i];
      while (va.size() > 1 && va.front() == '0') va.remove_prefix(1);
      while (vb.size() > 1 && vb.front() == '0') vb.remove_prefix(1);
      o = va.size() <=> vb.size();
      if (o == 0) o = va.compare(vb) <=> 0;
      if (o == 0) o = pa[i].size() <=> pb[i].size();
    } else if (na != nb) {
      o = na ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
      o = pa[i].compare(pb[i]) <=> 0;
    }
    if (o != 0) return o;
  }
  return pa.size() <=> pb.size();
}

// Only the pre-release call passes true, since build identifiers may keep leading zeros. Both
// parts reject empty pieces and any character other than ASCII letters, digits and '-'.
void check_identifiers(std::string_view text, std::string_view part, bool numeric_without_leading_zero,
                       const char* what) {
  for (std::string_view id : split_dots(part)) {
    if (id.empty()) fail(text, std::string("empty identifier in the ") + what);
    for (char c : id)
      if (!is_identifier_char(c)) fail(text, std::string("unexpected character in the ") + what);
    if (numeric_without_leading_zero && all_digits(id) && id.size() > 1 && id.front() == '0')
      fail(text, std::string("leading zero in a numeric identifier of the ") + what);
  }
}

}  // namespace

std::string Version::text() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

Version parse_version(std::string_view text) {
  Version v;
  std::string_view rest = text;
  // The pointer and name tables let one loop parse all three numbers with matching messages.
  std::uint64_t* numbers[] = {&v.major, &v.minor, &v.patch};
  const char* names[] = {"major", "minor", "patch"};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (rest.empty() || rest.front() != '.') fail(text, std::string("expected a dot before the ") + names[i] + " number");
      rest.remove_prefix(1);
    }
    std::size_t n = 0;
    while (n < rest.size() && is_digit(rest[n])) ++n;
    if (n == 0) fail(text, std::string("expected the ") + names[i] + " number");
    // A single 0 is allowed but 01 is not. The digit run n is measured first, so from_chars sees
    // only digits.
    if (n > 1 && rest.front() == '0') fail(text, std::string("leading zero in the ") + names[i] + " number");
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + n, *numbers[i]);
    // from_chars reports an out-of-range value beyond the uint64 limit, e.g. for a 21-digit
    // number.
    if (ec != std::errc()) fail(text, std::string("the ") + names[i] + " number is too large");
    (void)end;
    rest.remove_prefix(n);
  }
  if (!rest.empty() && rest.front() == '-') {
    rest.remove_prefix(1);
    // The pre-release part runs to the first '+' or to the end; rest keeps that '+' so the build
    // branch below sees it.
    const std::size_t plus = rest.find('+');
    v.pre = std::string(rest.substr(0, plus));
    check_identifiers(text, v.pre, true, "pre-release part");
    rest = plus == std::string_view::npos ? std::string_view{} : rest.substr(plus);
  }
  if (!rest.empty() && rest.front() == '+') {
    rest.remove_prefix(1);
    v.build = std::string(rest);
    check_identifiers(text, v.build, false, "build part");
    rest = {};
  }
  if (!rest.empty()) fail(text, "unexpected text after the version");
  return v;
}

// Because the build part is compared last, versions that differ only in build metadata are unequal
// under operator==.
std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto o = a.major <=> b.major; o != 0) return o;
  if (auto o = a.minor <=> b.minor; o != 0) return o;
  if (auto o = a.patch <=> b.patch; o != 0) return o;
  if (auto o = compare_pre(a.pre, b.pre); o != 0) return o;
  return compare_build(a.build, b.build);
}

}  // namespace corvanite::updater
