/*
 * Exercises the version parser from both sides. Accepted texts must survive parsing and printing
 * unchanged, and refused texts must give the exact failure sentence, so rewording a message in the
 * parser means updating the table here. Two further tests look at the parsed parts directly, which
 * a round trip alone would not pin down.
 */
#include "shell/config/semantic_version.h"

#include <gtest/gtest.h>

namespace tindrel {
namespace {

TEST(SemanticVersion, valid_texts_print_back_byte_for_byte) {
  // The list covers the edges of the grammar: zeros alone, hyphens inside and as whole
  // identifiers, build identifiers with leading zeros, and the largest 64-bit number.
  for (const char* text : {
           "0.1.0-build.7+569be990e358",
           "0.0.0",
           "1.2.3",
           "10.20.30",
           "1.0.0-alpha",
           "1.0.0-alpha.1",
           "1.0.0-0.3.7",
           "1.0.0-x.7.z.92",
           "1.0.0-x-y-z.--",
           "1.0.0-alpha+001",
           "1.0.0+20130313144700",
           "1.0.0-beta+exp.sha.5114f85",
           "1.0.0+21AF26D3----117B344092BD",
           "18446744073709551615.0.0",
       }) {
    Result<SemanticVersion> version = parse_semantic_version(text);
    // Stops the test at the first refused text, since the next line dereferences the result.
    ASSERT_TRUE(version) << text << ": " << version.error().text;
    EXPECT_EQ(to_string(*version), text);
  }
}

TEST(SemanticVersion, parts_of_the_configured_form) {
  Result<SemanticVersion> version = parse_semantic_version("0.1.0-build.7+569be990e358");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->major, 0u);
  EXPECT_EQ(version->minor, 1u);
  EXPECT_EQ(version->patch, 0u);
  // Identifiers are kept as strings even when numeric, so 7 is expected as "7".
  EXPECT_EQ(version->pre_release, (std::vector<std::string>{"build", "7"}));
  EXPECT_EQ(version->build, (std::vector<std::string>{"569be990e358"}));
}

TEST(SemanticVersion, invalid_texts_are_refused_with_a_reason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // Some reasons follow from how the text is cut. In "+1.0.0" everything after the plus is build,
  // which leaves an empty core and hence the complaint about three numbers. In "1.0.0+a+b" only
  // the first plus separates, so the second is an illegal character within the build part.
  for (const Case& c : {
           Case{"", "it needs three numbers, major.minor.patch"},
           Case{"1", "it needs three numbers, major.minor.patch"},
           Case{"1.2", "it needs three numbers, major.minor.patch"},
           Case{"1.2.3.4", "it has more than three numbers"},
           Case{"v1.0.0", "the major number is not a decimal number"},
           Case{"01.0.0", "the major number has a leading zero"},
           Case{"1.00.0", "the minor number has a leading zero"},
           Case{"1.0.01", "the patch number has a leading zero"},
           Case{".1.0", "the major number is missing"},
           Case{"1..0", "the minor number is missing"},
           Case{"1.0.", "the patch number is missing"},
           Case{"1.0.0-", "the pre-release part has an empty identifier"},
           Case{"1.0.0-alpha..1", "the pre-release part has an empty identifier"},
           Case{"1.0.0-alpha.", "the pre-release part has an empty identifier"},
           Case{"1.0.0+", "the build part has an empty identifier"},
           Case{"1.0.0+a..b", "the build part has an empty identifier"},
           Case{"1.0.0-01", "the numeric pre-release identifier 01 has a leading zero"},
           Case{"1.0.0-a_b",
                "the pre-release part may hold only letters, digits, hyphens and dots"},
           Case{"1.0.0+a+b", "the build part may hold only letters, digits, hyphens and dots"},
           Case{" 1.0.0", "the major number is not a decimal number"},
           Case{"1.0.0 ", "the patch number is not a decimal number"},
           Case{"+1.0.0", "it needs three numbers, major.minor.patch"},
           Case{"18446744073709551616.0.0", "the major number is too large"},
       }) {
    Result<SemanticVersion> version = parse_semantic_version(c.text);
    ASSERT_FALSE(version) << c.text;
    // Compares the whole sentence, including the quoted input, so stray spaces in a text must show
    // up in the message.
    EXPECT_EQ(version.error().text,
              "\"" + std::string(c.text) + "\" is not a semantic version: " + c.reason + ".");
  }
}

// The counterpart of "1.0.0-01" above: the same kind of zero is refused in a pre-release but kept
// in a build.
TEST(SemanticVersion, build_identifiers_may_keep_leading_zeros) {
  Result<SemanticVersion> version = parse_semantic_version("1.0.0+007");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->build, std::vector<std::string>{"007"});
}

}  // namespace
}  // namespace tindrel
