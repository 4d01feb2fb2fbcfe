/*
 * Compares whole literals, including the outer quotes, for empty text, paths, quotes and
 * backslashes. Shell characters and UTF-8 bytes must pass unchanged.
 */
#include "shell/bundle/applescript.h"

#include <gtest/gtest.h>

namespace tindrel {
namespace {

TEST(AppleScriptQuoted, escapes_backslash_and_double_quote_only) {
  struct Case {
    const char* text;
    const char* quoted;
  };
  // In the fifth case both characters need a backslash, so two become four, or six with the outer
  // quotes.
  for (const Case& c : {
           Case{"", R"("")"},
           Case{"/Applications/Tindrel Test.app", R"("/Applications/Tindrel Test.app")"},
           Case{R"(say "hi")", R"("say \"hi\"")"},
           Case{R"(C:\path\)", R"("C:\\path\\")"},
           Case{R"(\")", R"("\\\"")"},
           Case{"it's $(rm -rf) `x` \xC3\xA9", "\"it's $(rm -rf) `x` \xC3\xA9\""},
       }) {
    EXPECT_EQ(applescript_quoted(c.text), c.quoted) << c.text;
  }
}

}  // namespace
}  // namespace tindrel
