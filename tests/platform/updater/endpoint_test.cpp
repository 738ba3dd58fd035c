/*
 * Tests the update endpoint helpers: template expansion of {{target}}, {{arch}},
 * {{current_version}} and {{bundle_type}} in both plain and percent-encoded form, percent-encoding
 * of the version, reading the scheme, the order of platform keys, and header validation.
 */
#include <gtest/gtest.h>

#include "platform/updater/updater_endpoint.h"
#include "platform/updater/updater_error.h"

namespace corvanite::updater {
namespace {

// Going by the expected URLs, the fields are version, target, arch and installer kind.
const EndpointValues kValues{"0.1.4", "windows", "x86_64", std::string("nsis")};

TEST(Endpoint, FillsTheConfiguredTemplate) {
  EXPECT_EQ(expand_endpoint("https://updates.example/downloads/latest.json?target={{target}}&arch={{arch}}"
                            "&current_version={{current_version}}",
                            kValues),
            "https://updates.example/downloads/latest.json?target=windows&arch=x86_64&current_version=0.1.4");
}

TEST(Endpoint, ReplacesEncodedPlaceholdersToo) {
  // %7B%7B and %7D%7D are percent-encoded braces, and the placeholders are replaced in that form
  // too.
  EXPECT_EQ(expand_endpoint("https://u.example/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bbundle_type%7D%7D/"
                            "%7B%7Bcurrent_version%7D%7D?v={{current_version}}&b={{bundle_type}}",
                            kValues),
            "https://u.example/windows/x86_64/nsis/0.1.4?v=0.1.4&b=nsis");
}

TEST(Endpoint, UnknownInstallerKindIsNamedUnknown) {
  EndpointValues v = kValues;
  // With no installer kind, {{bundle_type}} becomes "unknown".
  v.installer.reset();
  EXPECT_EQ(expand_endpoint("https://u.example/?b={{bundle_type}}", v), "https://u.example/?b=unknown");
}

TEST(Endpoint, CurrentVersionIsPercentEncoded) {
  EXPECT_EQ(percent_encode_version("0.1.4"), "0.1.4");
  // '+' becomes %2B, while '-' and '.' stay as they are.
  EXPECT_EQ(percent_encode_version("0.1.4-rc.1+build.5"), "0.1.4-rc.1%2Bbuild.5");
  // The explicit length of 4 keeps the DEL byte; newline becomes %0A and DEL %7F.
  EXPECT_EQ(percent_encode_version(std::string("1\n2\x7f", 4)), "1%0A2%7F");
  EndpointValues v = kValues;
  v.current_version = "1.0.0+b";
  EXPECT_EQ(expand_endpoint("https://u.example/?v={{current_version}}", v), "https://u.example/?v=1.0.0%2Bb");
}

TEST(Endpoint, SchemeIsReadCaseInsensitively) {
  EXPECT_EQ(url_scheme("https://a.example/x"), "https");
  EXPECT_EQ(url_scheme("HTTPS://a.example/x"), "https");
  EXPECT_EQ(url_scheme("http://a.example/x"), "http");
  EXPECT_EQ(url_scheme("a.example/x"), "");
  // A URL with nothing before "://" has an empty scheme.
  EXPECT_EQ(url_scheme("://a.example"), "");
}

TEST(PlatformKeys, InstallerKindFirstThenPlainKey) {
  // The key with the installer kind comes first, so it is looked up before the plain one.
  EXPECT_EQ(platform_keys("windows", "x86_64", std::string("nsis"), std::nullopt),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  EXPECT_EQ(platform_keys("windows", "x86_64", std::string("msi"), std::nullopt),
            (std::vector<std::string>{"windows-x86_64-msi", "windows-x86_64"}));
  EXPECT_EQ(platform_keys("windows", "x86_64", std::nullopt, std::nullopt), (std::vector<std::string>{"windows-x86_64"}));
}

TEST(PlatformKeys, AGivenTargetIsTheOnlyKey) {
  // A given target replaces every derived key.
  EXPECT_EQ(platform_keys("windows", "x86_64", std::string("nsis"), std::string("beta-channel")),
            (std::vector<std::string>{"beta-channel"}));
}

TEST(Headers, RefusesBadNamesAndValues) {
  EXPECT_NO_THROW(validate_headers({{"X-Token", "abc def\tghi"}, {"Accept", "application/json"}}));
  // An empty name, a space, a colon, a newline and a non-ASCII byte each make a name invalid.
  for (const char* name : {"", "Bad Name", "Bad:Name", "Bad\nName", "B\xc3\xa4"}) {
    try {
      validate_headers({{name, "v"}});
      ADD_FAILURE() << "accepted name " << name;
    } catch (const UpdaterError& e) {
      EXPECT_STREQ(e.what(), "invalid HTTP header name");
    }
  }
  // CR LF, LF, NUL and DEL are rejected in values, while the tab at 645 is allowed.
  for (const std::string& value : {std::string("a\r\nInjected: 1"), std::string("a\nb"), std::string("a\0b", 3),
                                  std::string("a\x7f")}) {
    try {
      validate_headers({{"X-Value", value}});
      ADD_FAILURE() << "accepted a value with a control character";
    } catch (const UpdaterError& e) {
      EXPECT_STREQ(e.what(), "failed to parse header value");
    }
  }
}

TEST(Headers, AcceptIsFoundWhateverItsCase) {
  EXPECT_TRUE(has_header({{"accept", "x"}}, "Accept"));
  // The names must match whole; a longer name starting with Accept does not count.
  EXPECT_FALSE(has_header({{"Accept-Language", "x"}}, "Accept"));
}

}  // namespace
}  // namespace corvanite::updater
