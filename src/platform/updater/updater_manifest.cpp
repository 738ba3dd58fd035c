/*
 * Reads the update manifest JSON into an UpdateManifest and then picks the package for this
 * platform. read_manifest checks each field's type and converts the version. It checks pub_date
 * against RFC 3339 with rfc3339_error and checks URLs through check_url. Every failure is an
 * UpdaterError whose message names the field. choose_entry then works only from the platforms, url
 * and signature that read_manifest kept.
 */
#include "platform/updater/updater_manifest.h"

#include "platform/updater/updater_error.h"
#include "platform/updater/updater_http.h"

namespace corvanite::updater {
namespace {

using Json = nlohmann::ordered_json;

// A missing key and a JSON null both count as absent. Any other non-string value, such as a
// number, throws instead of being treated as absent.
std::optional<std::string> optional_text(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw UpdaterError(std::string("invalid type for `") + key + "`: expected a string");
  return it->get<std::string>();
}

// A null counts as missing here too, so it gets the "missing field" message.
std::string required_text(const Json& object, const char* key) {
  auto value = optional_text(object, key);
  if (!value) throw UpdaterError(std::string("missing field `") + key + "`");
  return *value;
}

// Adds the field name to the parser's message, e.g. "invalid value for `url`: " followed by
// check_url's text. The text is returned unchanged.
std::string checked_url(std::string text) {
  try {
    check_url(text);
  } catch (const UpdaterError& e) {
    throw UpdaterError(std::string("invalid value for `url`: ") + e.what());
  }
  return text;
}

// Reads exactly n ASCII digits starting at `at`. There is no sign, blank or shorter run. It
// answers false when the text ends first or any character is not a digit. Example: ("12:30", 0, 2)
// sets out to 12; ("1x", 0, 2) is false.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// month must already be 1..12, which the caller checks before calling. February has 29 days in
// years divisible by 4, except years divisible by 100 but not by 400.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string unparsable(const char* component) {
  return std::string("the '") + component + "' component could not be parsed";
}
std::string out_of_range(const char* component) {
  return std::string("the '") + component + "' component is out of range";
}

}  // namespace

// The layout is checked at fixed positions: year 0-3, month 5-6, day 8-9, hour 11-12, minute
// 14-15, second 17-18, with '-', 'T'/'t'/space and ':' between. Checks run in text order, so the
// message names the first bad component. The day is checked against that month's length in that
// year. Seconds up to 60 are accepted.
std::optional<std::string> rfc3339_error(std::string_view s) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, offset_hour = 0, offset_minute = 0;
  if (!digits(s, 0, 4, year)) return unparsable("year");
  if (s.size() <= 4 || s[4] != '-') return unparsable("separator");
  if (!digits(s, 5, 2, month)) return unparsable("month");
  if (month < 1 || month > 12) return out_of_range("month");
  if (s.size() <= 7 || s[7] != '-') return unparsable("separator");
  if (!digits(s, 8, 2, day)) return unparsable("day");
  if (day < 1 || day > days_in_month(year, month)) return out_of_range("day");
  if (s.size() <= 10 || (s[10] != 'T' && s[10] != 't' && s[10] != ' ')) return unparsable("separator");
  if (!digits(s, 11, 2, hour)) return unparsable("hour");
  if (hour > 23) return out_of_range("hour");
  if (s.size() <= 13 || s[13] != ':') return unparsable("separator");
  if (!digits(s, 14, 2, minute)) return unparsable("minute");
  if (minute > 59) return out_of_range("minute");
  if (s.size() <= 16 || s[16] != ':') return unparsable("separator");
  if (!digits(s, 17, 2, second)) return unparsable("second");
  if (second > 60) return out_of_range("second");
  // An optional fraction follows the seconds. It is a '.' with at least one digit, and any number
  // of digits is allowed.
  std::size_t at = 19;
  if (at < s.size() && s[at] == '.') {
    const std::size_t start = ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == start) return unparsable("subsecond");
  }
  // Text ending right after the seconds or fraction has no offset, which is reported as the offset
  // hour.
  if (at >= s.size()) return unparsable("offset hour");
  if (s[at] == 'Z' || s[at] == 'z') {
    ++at;
  } else if (s[at] == '+' || s[at] == '-') {
    if (!digits(s, at + 1, 2, offset_hour)) return unparsable("offset hour");
    if (offset_hour > 23) return out_of_range("offset hour");
    // A numeric offset takes exactly six characters, "+HH:MM", hence at += 6 below.
    if (at + 3 >= s.size() || s[at + 3] != ':') return unparsable("separator");
    if (!digits(s, at + 4, 2, offset_minute)) return unparsable("offset minute");
    if (offset_minute > 59) return out_of_range("offset minute");
    at += 6;
  } else {
    return unparsable("offset hour");
  }
  // Anything after the offset fails, even a trailing blank.
  if (at != s.size()) return std::string("unexpected trailing characters; the end of input was expected");
  return std::nullopt;
}

// "name" is used only when "version" is absent or null. version_text keeps the manifest's own
// spelling next to the parsed value. A "platforms" of null counts as absent. Each entry must be an
// object with string url and signature, and each url is checked.
UpdateManifest read_manifest(const Json& body) {
  if (!body.is_object()) throw UpdaterError("invalid type: expected the update manifest as a JSON object");
  UpdateManifest m;
  auto version = optional_text(body, "version");
  if (!version) version = optional_text(body, "name");
  if (!version) throw UpdaterError("missing field `version`");
  m.version = parse_version(*version);
  m.version_text = *version;
  m.notes = optional_text(body, "notes");
  m.pub_date = optional_text(body, "pub_date");
  if (m.pub_date)
    if (auto error = rfc3339_error(*m.pub_date)) throw UpdaterError("invalid value for `pub_date`: " + *error);
  if (const auto it = body.find("platforms"); it != body.end() && !it->is_null()) {
    if (!it->is_object()) throw UpdaterError("invalid type for `platforms`: expected an object");
    std::map<std::string, PlatformEntry> platforms;
    for (const auto& [key, entry] : it->items()) {
      if (!entry.is_object()) throw UpdaterError("invalid type for `platforms`: expected an object for `" + key + "`");
      platforms[key] = PlatformEntry{checked_url(required_text(entry, "url")), required_text(entry, "signature")};
    }
    m.platforms = std::move(platforms);
  }
  // The top-level url is checked only without "platforms", because choose_entry uses it only then.
  m.url = optional_text(body, "url");
  if (m.url && !m.platforms) checked_url(*m.url);
  m.signature = optional_text(body, "signature");
  return m;
}

// Without "platforms", both url and signature must be present. Otherwise the first of `keys` found
// wins, in keys order: keys {"a", "b"} with only "b" present gives b. keys must not be empty when
// none is found, since front() is read. A given target reports only that key.
PlatformEntry choose_entry(const UpdateManifest& manifest, const std::vector<std::string>& keys, bool target_given) {
  if (!manifest.platforms) {
    if (!manifest.url) throw UpdaterError("the `url` field was not set on the updater response");
    if (!manifest.signature) throw UpdaterError("the `signature` field was not set on the updater response");
    return PlatformEntry{*manifest.url, *manifest.signature};
  }
  for (const auto& key : keys)
    if (const auto it = manifest.platforms->find(key); it != manifest.platforms->end()) return it->second;
  if (target_given)
    throw UpdaterError("the platform `" + keys.front() + "` was not found in the response `platforms` object");
  // Builds ["a", "b"] from keys {"a", "b"} for the message.
  std::string tried = "[";
  for (std::size_t i = 0; i < keys.size(); ++i) tried += (i ? ", \"" : "\"") + keys[i] + "\"";
  tried += "]";
  throw UpdaterError("None of the fallback platforms `" + tried + "` were found in the response `platforms` object");
}

}  // namespace corvanite::updater
