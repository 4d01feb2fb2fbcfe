/*
 * Two tables of HTML snippets drive find_inline_script, one for pages it accepts and one for pages
 * it refuses. An accepted page yields the text of its single script element without a src
 * attribute, or nullopt if it has none. A second such element or an unfinished one yields an error
 * whose exact wording is checked.
 */
#include "tools/embed/inline_script.h"

#include <gtest/gtest.h>

namespace tindrel::embed {
namespace {

struct Case {
  std::string_view html;
  // An empty element expects "", which is distinct from nullopt, the result for a page with no
  // inline script.
  std::optional<std::string_view> script;
};

TEST(InlineScript, FindsTheOneScriptElementWithoutSrc) {
  // Bodies must match byte for byte, including the newlines and indentation in the module row.
  const Case cases[] = {
      {"<script>boot()</script>", "boot()"},
      {"<p><script type=\"module\">\n  boot();\n</script></p>", "\n  boot();\n"},
      {"<SCRIPT>x</Script >", "x"},
      {"<script></script>", ""},
      {"<script src=/a.js></script><script>b</script>", "b"},
      {"<script async src='/a.js'></script>", std::nullopt},
      {"<script SRC=\"/a.js\"></script>", std::nullopt},
      {"<script data-src=\"/a.js\">c</script>", "c"},  // not a src attribute
      {"<script data-x=\"a > b\">d</script>", "d"},    // '>' inside a quoted value
      {"<script>if (a</b) x = '</scripts>';</script>", "if (a</b) x = '</scripts>';"},
      {"<!-- <script>no</script> --><script>yes</script>", "yes"},
      {"<div title=\"<script>no</script>\"></div><script>yes</script>", "yes"},
      {"<style>p::before { content: '<script>' }</style><script>yes</script>", "yes"},
      {"<scripts>no</scripts>", std::nullopt},
      {"<!doctype html><html><body>text</body></html>", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    Result<std::optional<std::string_view>> found = find_inline_script(c.html);
    // Stops before *found is read without a value; the streamed error() is evaluated only on
    // failure.
    ASSERT_TRUE(found.has_value()) << c.html << ": " << found.error().text;
    EXPECT_EQ(*found, c.script) << c.html;
  }
}

TEST(InlineScript, RefusesPagesWhosePolicyCouldNotAdmitThem) {
  struct Refusal {
    std::string_view html;
    std::string_view text;
  };
  // In the second row the src element between the two inline ones does not count, but type=module
  // does.
  const Refusal cases[] = {
      {"<script>a</script><script>b</script>",
       "The page has more than one inline script; at most one is admitted."},
      {"<script>a</script><script src=x></script><script type=module>b</script>",
       "The page has more than one inline script; at most one is admitted."},
      {"<script>never closed", "A <script> element has no closing tag."},
      {"<script type=\"module", "A <script> tag is not closed."},
  };
  for (const Refusal& c : cases) {
    Result<std::optional<std::string_view>> found = find_inline_script(c.html);
    ASSERT_FALSE(found.has_value()) << c.html;
    EXPECT_EQ(found.error().text, c.text) << c.html;
  }
}

}  // namespace
}  // namespace tindrel::embed
