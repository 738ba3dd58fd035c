#pragma once

// Semantic versions (major.minor.patch, optional pre-release and build parts) and their order.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvanite::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // without the "-"; empty when absent
  std::string build;  // without the "+"; empty when absent

  std::string text() const;
};

// Throws UpdaterError naming what is wrong.
Version parse_version(std::string_view text);

// Numbers first, then the pre-release part (a version with one is lower), then the build part.
std::strong_ordering compare(const Version& a, const Version& b);
inline bool operator==(const Version& a, const Version& b) { return compare(a, b) == 0; }
inline std::strong_ordering operator<=>(const Version& a, const Version& b) { return compare(a, b); }

}  // namespace corvanite::updater
