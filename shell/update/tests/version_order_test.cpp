/*
 * Checks compare_versions with a list of version texts in strictly ascending order, comparing each
 * neighbouring pair in both directions, and with texts that are equal or differ only in build
 * metadata.
 */
#include "shell/update/version_order.h"

#include <gtest/gtest.h>

namespace tindrel::update {
namespace {

SemanticVersion v(const char* text) {
  // A text that does not parse fails the test but does not end it; the caller then gets a default
  // version to compare.
  Result<SemanticVersion> parsed = parse_semantic_version(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : SemanticVersion{};
}

TEST(VersionOrder, each_version_is_below_the_next) {
  const char* ascending[] = {
      "0.1.0-build.7+569be990e358",
      "0.1.0-build.10+000000000000",
      "0.1.0-build.10+569be990e358",
      "0.1.0-rc.1",
      "0.1.0",
      "0.1.0+5",
      "0.1.0+10",
      "0.1.0+10.a",
      "0.1.0+a",
      "0.1.1",
      "0.2.0",
      "1.0.0-alpha",
      "1.0.0-alpha.1",
      "1.0.0-alpha.beta",
      "1.0.0-beta.2",
      "1.0.0-beta.11",
      "1.0.0",
      "1.9.0",
      "1.10.0",
      "2.0.0",
  };
  // Only neighbours are compared, so a new text must go in at its exact place in the list.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_TRUE(compare_versions(v(ascending[i]), v(ascending[i + 1])) < 0)
        << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(compare_versions(v(ascending[i + 1]), v(ascending[i])) > 0)
        << ascending[i + 1] << " > " << ascending[i];
  }
}

TEST(VersionOrder, only_the_same_text_is_equal) {
  EXPECT_TRUE(compare_versions(v("1.2.3-rc.1+b.7"), v("1.2.3-rc.1+b.7")) == 0);
  // A number sorts below a word, so 7 and b differ.
  EXPECT_TRUE(compare_versions(v("1.2.3+7"), v("1.2.3+b")) != 0);
}

}  // namespace
}  // namespace tindrel::update
