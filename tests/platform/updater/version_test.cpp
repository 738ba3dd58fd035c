/*
 * Checks parse_version and the ordering of Version. Each parameterized pair must order lower
 * before higher. Equal text must compare equal. A full version must keep its parts and print them
 * back through text(). Each malformed string must throw UpdaterError.
 */
#include <gtest/gtest.h>

#include "platform/updater/updater_error.h"
#include "platform/updater/updater_version.h"

namespace corvanite::updater {
namespace {

struct Ordering {
  const char* lower;
  const char* higher;
};

class VersionOrder : public ::testing::TestWithParam<Ordering> {};

// Checks both operators, and that unequal versions never compare equal; the pair "0.1.9" and
// "0.1.10" passes only if 9 and 10 compare as numbers, not as text.
TEST_P(VersionOrder, LowerComesFirst) {
  const Version a = parse_version(GetParam().lower);
  const Version b = parse_version(GetParam().higher);
  EXPECT_LT(a, b);
  EXPECT_GT(b, a);
  EXPECT_FALSE(a == b);
}

// The pairs include "0.1.4+1" below "0.1.4+01", so a build identifier with a leading zero is
// accepted and ordered, not refused.
INSTANTIATE_TEST_SUITE_P(
    SemanticOrder, VersionOrder,
    ::testing::Values(Ordering{"0.1.3", "0.1.4"}, Ordering{"0.1.4", "0.1.5"}, Ordering{"0.1.4", "0.2.0-beta.1"},
                      Ordering{"0.1.4-rc.1", "0.1.4"}, Ordering{"0.1.9", "0.1.10"}, Ordering{"0.9.0", "1.0.0"},
                      // Pre-release identifiers: numeric by value, numeric below alphanumeric, longer list higher.
                      Ordering{"1.0.0-alpha", "1.0.0-alpha.1"}, Ordering{"1.0.0-alpha.1", "1.0.0-alpha.beta"},
                      Ordering{"1.0.0-beta.2", "1.0.0-beta.11"}, Ordering{"1.0.0-beta.11", "1.0.0-rc.1"},
                      Ordering{"1.0.0-rc.1", "1.0.0"},
                      // The build part only breaks ties.
                      Ordering{"0.1.4", "0.1.4+1"}, Ordering{"0.1.4+1", "0.1.4+2"}, Ordering{"0.1.4+9", "0.1.4+10"},
                      Ordering{"0.1.4+1", "0.1.4+01"}, Ordering{"0.1.4+9", "0.1.4+a"}, Ordering{"0.1.4+9", "0.1.5"},
                      Ordering{"0.1.4-rc.1+9", "0.1.4"}));

TEST(Version, EqualVersionsCompareEqual) {
  EXPECT_EQ(parse_version("0.1.4"), parse_version("0.1.4"));
  EXPECT_EQ(parse_version("1.2.3-rc.1+b.7"), parse_version("1.2.3-rc.1+b.7"));
}

TEST(Version, KeepsItsParts) {
  const Version v = parse_version("12.0.345-beta.1+exp.sha.5114f85");
  EXPECT_EQ(v.major, 12u);
  EXPECT_EQ(v.minor, 0u);
  EXPECT_EQ(v.patch, 345u);
  EXPECT_EQ(v.pre, "beta.1");
  EXPECT_EQ(v.build, "exp.sha.5114f85");
  EXPECT_EQ(v.text(), "12.0.345-beta.1+exp.sha.5114f85");
}

class BadVersion : public ::testing::TestWithParam<const char*> {};

TEST_P(BadVersion, IsRefused) { EXPECT_THROW(parse_version(GetParam()), UpdaterError) << GetParam(); }

// Refused cases include leading zeros in the three numbers and in a numeric pre-release identifier
// ("1.2.3-01"), unlike the build "01" above. Also refused are empty identifiers, surrounding
// spaces, a "v" prefix, an underscore and a twenty-digit major.
INSTANTIATE_TEST_SUITE_P(NotSemantic, BadVersion,
                         ::testing::Values("", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.02.3", "1.2.03", "1.2.3-",
                                           "1.2.3-01", "1.2.3-a..b", "1.2.3+", "1.2.3+a_b", "1.2.3 ", " 1.2.3",
                                           "1.2.x", "99999999999999999999.0.0"));

}  // namespace
}  // namespace corvanite::updater
