#include "shell/embedded/request_path.h"

#include <gtest/gtest.h>

#include <vector>

#include "shell/embedded/utf8.h"

namespace tindrel {
namespace {

struct Case {
  std::string_view input;
  std::string_view expected;
};

TEST(PercentDecode, DecodesEscapesAndRepairsTheUtf8) {
  const Case cases[] = {
      {"/plain/path", "/plain/path"},
      {"/a%2Fb", "/a/b"},
      {"/a%2fb", "/a/b"},
      {"/caf%C3%A9", "/caf\xC3\xA9"},
      {"/%E2%82%AC", "/\xE2\x82\xAC"},
      {"/%F0%9F%98%80", "/\xF0\x9F\x98\x80"},
      {"/%25", "/%"},
      {"/%2", "/%2"},    // too short: kept as it stands
      {"/%zz", "/%zz"},  // not hex: kept
      {"/%%41", "/%A"},  // the second '%' starts a valid escape
      {"/a+b", "/a+b"},  // '+' is not a space in a path
      {"/%00", std::string_view("/\0", 2)},
      {"/%FF", "/\xEF\xBF\xBD"},
      {"/%C3", "/\xEF\xBF\xBD"},                 // truncated sequence
      {"/%C3x", "/\xEF\xBF\xBDx"},               // the byte after it is kept
      {"/%C0%AF", "/\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong '/': no way to smuggle a slash
      {"/%ED%A0%80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"/%E2%82", "/\xEF\xBF\xBD"},  // one replacement for a maximal invalid subpart
      {"/\xFF", "/\xEF\xBF\xBD"},    // raw invalid bytes are repaired too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_decode_utf8(c.input), c.expected) << "input " << c.input;
  }
}

TEST(ValidUtf8, LeavesValidTextUnchanged) {
  std::string text = "plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF";
  EXPECT_EQ(valid_utf8(text), text);
  EXPECT_EQ(valid_utf8("\xF4\x90\x80\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CandidateKeys, TriesTheNameThenPageFormsThenTheStartPage) {
  auto keys_for = [](std::string_view path) {
    std::string name = requested_name(path);
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < candidate_key_count; ++i) keys.push_back(candidate_key(name, i));
    return keys;
  };
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keys_for("/"),
            (Keys{"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}));
  EXPECT_EQ(keys_for(""), keys_for("/"));
  EXPECT_EQ(keys_for("//"), keys_for("/"));
  EXPECT_EQ(keys_for("%2F"), keys_for("/"));
  EXPECT_EQ(keys_for("/settings/development/"),
            (Keys{"/settings/development", "/settings/development.html",
                  "/settings/development/index.html", "/index.html"}));
  // A doubled leading slash keeps one: the name still begins with "/".
  EXPECT_EQ(keys_for("//x")[0], "/x");
  EXPECT_EQ(keys_for("//x")[1], "/x.html");
  EXPECT_EQ(keys_for("%2Fx")[0], "/x");
}

}  // namespace
}  // namespace tindrel
