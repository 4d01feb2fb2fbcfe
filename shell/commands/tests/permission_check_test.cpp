#include "shell/commands/permission_check.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "shell/commands/facilities/opener_scope.h"
#include "shell/commands/grant_table.h"
#include "shell/commands/tests/shell_registry.h"

namespace tindrel::commands {
namespace {

// "" for allowed, else the refusal text.
std::string outcome(std::string_view name, std::string_view window = "main",
                    std::string_view origin = own_origin) {
  static const FacilityRegistry registry = testing::shell_registry();
  Result<void> result = check_command(registry, {parse_command_name(name), window, origin});
  return result ? "" : result.error().text;
}

TEST(GrantedCommands, GrantsTheCountedCommandsOfEachFacility) {
  std::map<std::string, int> per_facility;
  std::set<std::string_view> distinct;
  for (std::string_view name : granted_commands()) {
    // These are ASSERTs because the cut below relies on them: without the prefix or the bar, the
    // facility's name would be taken from the wrong place.
    ASSERT_TRUE(name.starts_with("plugin:")) << name;
    std::size_t bar = name.find('|');
    ASSERT_NE(bar, std::string_view::npos) << name;
    ASSERT_LT(bar + 1, name.size()) << name;
    per_facility[std::string(name.substr(7, bar - 7))]++;
    distinct.insert(name);
  }
  // The distinct count catches a name listed twice, which the plain size would hide if another
  // were missing. The facility counts below add up to the same 94.
  EXPECT_EQ(distinct.size(), 94u);
  EXPECT_EQ(granted_commands().size(), 94u);
  EXPECT_EQ(per_facility, (std::map<std::string, int>{{"app", 8},
                                                      {"event", 4},
                                                      {"image", 5},
                                                      {"menu", 22},
                                                      {"opener", 2},
                                                      {"path", 8},
                                                      {"resources", 1},
                                                      {"tray", 12},
                                                      {"webview", 4},
                                                      {"window", 28}}));
}

TEST(CheckCommand, AnswersEachCallFromTheMainWindow) {
  struct Case {
    std::string_view name;
    std::string_view expected;
  };
  const Case cases[] = {
      {"plugin:app|version", ""},
      {"plugin:window|inner_size", ""},
      {"plugin:opener|reveal_item_in_dir", ""},
      {"engine_connect", ""},
      // The url is the opener's own to check (UrlToOpen below).
      {"plugin:opener|open_url", ""},
      {"plugin:updater|check", "Command plugin:updater|check not allowed by ACL"},
      {"plugin:updater|download_and_install",
       "Command plugin:updater|download_and_install not allowed by ACL"},
      {"plugin:opener|open_path", "Command plugin:opener|open_path not allowed by ACL"},
      {"plugin:webview|print", "Command plugin:webview|print not allowed by ACL"},
      {"plugin:window|set_title", "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:window|close", "Command plugin:window|close not allowed by ACL"},
      {"plugin:shell|execute", "Command plugin:shell|execute not allowed by ACL"},
      // Granted, but no tray facility is registered.
      {"plugin:tray|new", "plugin tray not found"},
      {"plugin:tray|set_tooltip", "plugin tray not found"},
      // Names match byte for byte.
      {"Plugin:app|version", ""},  // no "plugin:" prefix: an application command
      {"plugin:App|version", "Command plugin:App|version not allowed by ACL"},
      {"plugin:app|version ", "Command plugin:app|version  not allowed by ACL"},
      {"plugin:app|Version", "Command plugin:app|Version not allowed by ACL"},
      {"plugin:app:version", "Command plugin:app:version not allowed by ACL"},
      {"plugin:app", "Command plugin:app not allowed by ACL"},
      {"plugin:", "Command plugin: not allowed by ACL"},
      {std::string_view("plugin:app|version\0", 19),
       std::string_view("Command plugin:app|version\0 not allowed by ACL", 46)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(c.name), c.expected) << "command " << c.name;
  }
}

TEST(CheckCommand, RefusesEveryCommandOutsideTheMainWindowOnTheOwnOrigin) {
  struct Caller {
    std::string_view window;
    std::string_view origin;
  };
  const Caller callers[] = {
      {"other", own_origin},
      {"Main", own_origin},
      {"", own_origin},
      // The label matches whole, not by its beginning or end.
      {"main2", own_origin},
      {"mainx", own_origin},
      {"main ", own_origin},
      {"xmain", own_origin},
      {"mai", own_origin},
      {"main", "https://tindrel-test.invalid"},
      {"main", "tindrel-desktop://localhost.evil"},
      {"main", "tindrel-desktop://localhost:8080"},
      {"main", "tindrel-desktop://LOCALHOST"},
      {"main", "tindrel-desktop://localhost/"},
      {"main", "http://127.0.0.1:1420"},
      {"main", ""},
  };
  for (const Caller& caller : callers) {
    for (std::string_view name : {"plugin:app|version", "engine_connect", "plugin:tray|new"}) {
      EXPECT_EQ(outcome(name, caller.window, caller.origin),
                "Command " + std::string(name) + " not allowed by ACL")
          << name << " from " << caller.window << " at " << caller.origin;
    }
  }
}

TEST(OpenerScope, MatchesTheUrlsFullTextAgainstEachPattern) {
  struct Case {
    std::string_view url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.com", true},
      {"https://", true},
      {"http://example.com/a?b#c", true},
      {"mailto:", true},
      {"tel:123", true},
      {"file:///Users/me", false},
      {"javascript:alert(1)", false},
      {"tindrel-desktop://localhost/", false},
      {"HTTPS://example.com", false},   // the patterns are matched as written
      {" https://example.com", false},  // the full text, not a part of it
      {"xhttps://example.com", false},
      {"https:example.com", false},
      {"ftp://example.com", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(url_in_opener_scope(c.url), c.allowed) << "url " << c.url;
  }
}

TEST(UrlToOpen, IsTheArgumentsTextCheckedWholeOrTheRefusal) {
  const std::string missing = "Missing argument url of plugin:opener|open_url.";
  const std::string invalid = "Invalid argument url of plugin:opener|open_url: expected a text.";
  const std::string spaces = "The url to open may not hold spaces or control characters.";
  struct Case {
    nlohmann::json arguments;
    std::string expected;  // the url opened, or the refusal
  };
  const Case cases[] = {
      {{{"url", "https://tindrel-test.invalid/sign-in?code=1"}},
       "https://tindrel-test.invalid/sign-in?code=1"},
      {{{"url", "http://127.0.0.1:8080/a%20b"}}, "http://127.0.0.1:8080/a%20b"},
      {{{"url", "mailto:help@tindrel-test.invalid"}}, "mailto:help@tindrel-test.invalid"},
      {{{"url", "tel:+15551234"}}, "tel:+15551234"},
      {{{"url", "https://a.example/é"}}, "https://a.example/é"},
      // The argument is read before the scope is looked at.
      {nlohmann::json::object(), missing},
      {{{"url", nullptr}}, missing},
      {{{"url", 5}}, invalid},
      {{{"url", {"https://a.example/"}}}, invalid},
      {nlohmann::json::array(), missing},
      // What the desktop would get otherwise: a second line, a word of its own, or a text
      // cut at the NUL that is not the one checked.
      {{{"url", "http://example.invalid/\n--new-window"}}, spaces},
      {{{"url", "https://a b/"}}, spaces},
      {{{"url", std::string("https://\0.invalid/", 18)}}, spaces},
      {{{"url", "https://a.example/\r"}}, spaces},
      {{{"url", "https://a.example/\t"}}, spaces},
      {{{"url", "https://a.example/\x7f"}}, spaces},
      {{{"url", " https://a.example/"}}, spaces},
      {{{"url", "file:///etc/passwd"}}, "Not allowed to open url file:///etc/passwd"},
      {{{"url", "javascript:alert(1)"}}, "Not allowed to open url javascript:alert(1)"},
      {{{"url", ""}}, "Not allowed to open url "},
  };
  for (const Case& c : cases) {
    Result<std::string> url = url_to_open(c.arguments);
    EXPECT_EQ(url ? *url : url.error().text, c.expected) << c.arguments.dump();
  }
}

TEST(PageOrigin, IsSchemeAndAuthorityOfThePageUrl) {
  // The origin ends at the first slash, question mark or hash after the host, or at the end of the
  // url, and has no trailing slash. That is the form own_origin is compared in.
  EXPECT_EQ(page_origin("tindrel-desktop://localhost/settings/development"), own_origin);
  EXPECT_EQ(page_origin("tindrel-desktop://localhost"), own_origin);
  EXPECT_EQ(page_origin("tindrel-desktop://localhost?x#y"), own_origin);
  // The host is kept whole. Cutting it at the known name would make this page count as the shell's
  // own.
  EXPECT_EQ(page_origin("tindrel-desktop://localhost.evil/index.html"),
            "tindrel-desktop://localhost.evil");
  // A url without an authority gives an empty origin, which check_command refuses.
  EXPECT_EQ(page_origin("about:blank"), "");
}

}  // namespace
}  // namespace tindrel::commands
