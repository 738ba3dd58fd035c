/*
 * Checks the manifest reader and the platform-entry chooser. read_manifest turns a JSON body into
 * an UpdateManifest or throws UpdaterError with a fixed message, and choose_entry picks one
 * package entry from that manifest for an ordered list of platform keys. The tests compare exact
 * message texts, so a change to any message in the reader or chooser has to be matched in the
 * expected strings here. rfc3339_error is checked both on its own and through read_manifest, which
 * adds the field name in front of its text.
 */
#include <gtest/gtest.h>

#include "platform/updater/updater_error.h"
#include "platform/updater/updater_manifest.h"

namespace corvanite::updater {
namespace {

using Json = nlohmann::ordered_json;

// Returns the message of the UpdaterError that read_manifest throws, or an empty string when the
// body is accepted; any other exception type is not caught and fails the test.
std::string error_of(const Json& body) {
  try {
    read_manifest(body);
  } catch (const UpdaterError& e) {
    return e.what();
  }
  return "";
}

// The "unknown" key is ignored rather than refused, and pub_date is kept as its original text,
// fractional seconds and offset included, not normalised.
TEST(Manifest, ReadsEveryKey) {
  const UpdateManifest m = read_manifest(Json::parse(R"({
    "version": "0.1.5", "notes": "Faster search", "pub_date": "2026-12-01T10:20:30.5+03:00",
    "platforms": {"windows-x86_64": {"url": "https://u.example/p.exe", "signature": "c2ln"}},
    "unknown": [1, 2]})"));
  EXPECT_EQ(m.version_text, "0.1.5");
  EXPECT_EQ(m.notes, "Faster search");
  EXPECT_EQ(m.pub_date, "2026-12-01T10:20:30.5+03:00");
  ASSERT_TRUE(m.platforms);
  EXPECT_EQ(m.platforms->at("windows-x86_64").url, "https://u.example/p.exe");
  EXPECT_EQ(m.platforms->at("windows-x86_64").signature, "c2ln");
}

TEST(Manifest, NameStandsInForVersion) {
  // With no "version" key, "name" supplies version_text; the top-level url and signature make this
  // a manifest without a platforms object.
  EXPECT_EQ(read_manifest(Json::parse(R"({"name": "0.2.0", "url": "https://u.example/p", "signature": "s"})")).version_text,
            "0.2.0");
}

TEST(Manifest, ReaderMessages) {
  EXPECT_EQ(error_of(Json::parse(R"({"notes": "no version"})")), "missing field `version`");
  EXPECT_EQ(error_of(Json::parse(R"([1, 2])")), "invalid type: expected the update manifest as a JSON object");
  EXPECT_EQ(error_of(Json::parse(R"({"version": "0.1.5", "platforms": {"windows-x86_64": {"signature": "s"}}})")),
            "missing field `url`");
  EXPECT_EQ(error_of(Json::parse(R"({"version": "0.1.5", "platforms": {"windows-x86_64": {"url": "https://u.example/p"}}})")),
            "missing field `signature`");
  EXPECT_EQ(error_of(Json::parse(R"({"version": 5})")), "invalid type for `version`: expected a string");
  // "0.1" has only two parts, so semantic-version parsing fails; only this phrase is compared
  // because the rest of the message comes from the version parser.
  EXPECT_NE(error_of(Json::parse(R"({"version": "0.1"})")).find("invalid semantic version"), std::string::npos);
}

TEST(Manifest, PubDateMustBeRfc3339) {
  // Accepted forms include a lower-case t and z, a space as the separator, nine fractional digits,
  // the leap day of a leap year and a leap second (second 60).
  for (const char* good : {"2026-12-01T10:20:30Z", "2026-12-01t10:20:30z", "2026-12-01 10:20:30-05:30",
                           "2024-02-29T00:00:00.123456789Z", "2026-12-31T23:59:60Z"})
    EXPECT_EQ(rfc3339_error(good), std::nullopt) << good;
  // Each text maps to the message of the first component that fails: 2025 is not a leap year, so
  // day 29 of month 2 is out of range; a time with no offset fails at 'offset hour'; and "+0300"
  // lacks the colon, so its separator fails.
  const std::pair<const char*, const char*> bad[] = {
      {"2026-13-01T10:20:30Z", "the 'month' component is out of range"},
      {"2025-02-29T10:20:30Z", "the 'day' component is out of range"},
      {"2026-12-01T24:00:00Z", "the 'hour' component is out of range"},
      {"2026-12-01", "the 'separator' component could not be parsed"},
      {"2026-12-01T10:20:30", "the 'offset hour' component could not be parsed"},
      {"2026-12-01T10:20:30+0300", "the 'separator' component could not be parsed"},
      {"yesterday", "the 'year' component could not be parsed"},
      {"2026-12-01T10:20:30Zjunk", "unexpected trailing characters; the end of input was expected"},
  };
  for (const auto& [text, why] : bad) {
    EXPECT_EQ(rfc3339_error(text), std::string(why)) << text;
    // Through the reader the same message gains the "invalid value for `pub_date`: " prefix, so
    // both paths are kept in step by one table.
    EXPECT_EQ(error_of(Json{{"version", "0.1.5"}, {"pub_date", text}}), std::string("invalid value for `pub_date`: ") + why);
  }
}

TEST(Manifest, TopLevelPackageIsRequiredOnlyWithoutPlatforms) {
  const std::vector<std::string> keys{"windows-x86_64-nsis", "windows-x86_64"};
  // Returns the chosen entry's url or, on failure, the error text, so success and each failure can
  // be compared as plain strings.
  auto choose = [&](const char* text) {
    try {
      return choose_entry(read_manifest(Json::parse(text)), keys, false).url;
    } catch (const UpdaterError& e) {
      return std::string(e.what());
    }
  };
  // Without a platforms object the top-level url and signature are used; a missing one is reported
  // by choose_entry with its own message, not by read_manifest, which accepted these bodies.
  EXPECT_EQ(choose(R"({"version": "0.1.5", "url": "https://u.example/p", "signature": "s"})"), "https://u.example/p");
  EXPECT_EQ(choose(R"({"version": "0.1.5", "signature": "s"})"), "the `url` field was not set on the updater response");
  EXPECT_EQ(choose(R"({"version": "0.1.5", "url": "https://u.example/p"})"),
            "the `signature` field was not set on the updater response");
}

TEST(Manifest, PlatformKeysInOrderAndTheirMessages) {
  const UpdateManifest both = read_manifest(Json::parse(R"({"version": "0.1.5", "platforms": {
      "windows-x86_64": {"url": "https://u.example/plain", "signature": "s"},
      "windows-x86_64-nsis": {"url": "https://u.example/nsis", "signature": "s"}}})"));
  // Keys are tried in the order of the list, not of the manifest: the plain key comes first in the
  // manifest, yet the nsis entry wins because its key is first in the list.
  EXPECT_EQ(choose_entry(both, {"windows-x86_64-nsis", "windows-x86_64"}, false).url, "https://u.example/nsis");
  EXPECT_EQ(choose_entry(both, {"windows-x86_64"}, false).url, "https://u.example/plain");

  const UpdateManifest msi_only = read_manifest(Json::parse(R"({"version": "0.1.5", "platforms": {
      "windows-x86_64-msi": {"url": "https://u.example/msi", "signature": "s"}}})"));
  try {
    // No key matches, so the message lists every key tried, in order, as a quoted array.
    choose_entry(msi_only, {"windows-x86_64-nsis", "windows-x86_64"}, false);
    ADD_FAILURE();
  } catch (const UpdaterError& e) {
    EXPECT_STREQ(e.what(),
                 "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were found in the "
                 "response `platforms` object");
  }
  try {
    // With true as the third argument and a single key, the message names that one platform
    // instead of a fallback list.
    choose_entry(msi_only, {"linux-x86_64"}, true);
    ADD_FAILURE();
  } catch (const UpdaterError& e) {
    EXPECT_STREQ(e.what(), "the platform `linux-x86_64` was not found in the response `platforms` object");
  }
}

}  // namespace
}  // namespace corvanite::updater
