#include "shell/commands/dispatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "shell/commands/facilities/facilities.h"
#include "shell/commands/tests/recorded_reply.h"

namespace tindrel::commands {
namespace {

using tindrel::testing::Answer;
using tindrel::testing::RecordedReply;

constexpr const char* own_page = "tindrel-desktop://localhost/";

// Both the routes and the message builders use this, so a case about something else is not refused
// for its key. One message in the last test spells it out by hand and has to change with it.
constexpr const char* key = "0123456789abcdef";

// The refusal for another origin when no command name could be read from its message; with a name,
// the refusal quotes it.
constexpr const char* not_our_page = "Commands are accepted only from the app's own pages.";

// `depth` objects inside one another, as the `args` of engine_connect.
std::string nested_objects_message(int depth) {
  // A depth of 2 gives {"a":{"a":1}}. The message's own object adds one more level around it.
  std::string args;
  for (int i = 0; i < depth; ++i) args += R"({"a":)";
  args += "1" + std::string(depth, '}');
  return R"({"name":"engine_connect","args":)" + args + R"(,"key":")" + key + R"("})";
}

// `depth` arrays inside one another, as the `args` of a message.
std::string nested_message(std::string_view name, int depth) {
  // Written as text so that the name comes before the arguments, which the case of another
  // origin's deep message relies on; a dumped nlohmann::json object sorts its keys and would put
  // "args" first. The name is not escaped, so it must hold no quotes or backslashes.
  return R"({"name":")" + std::string(name) + R"(","args":)" + std::string(depth, '[') +
         std::string(depth, ']') + R"(,"key":")" + key + R"("})";
}

// Dumping escapes the name and arguments, and sorts the members as args, key, name.
std::string message(std::string_view name, const nlohmann::json& args = nlohmann::json::object(),
                    std::string_view with_key = key) {
  return nlohmann::json{{"name", name}, {"args", args}, {"key", with_key}}.dump();
}

// Replies carry JSON, so an expected text needs its quotes and escapes: not found becomes "not
// found".
std::string text(std::string_view value) { return nlohmann::json(value).dump(); }

// The key that a fresh process makes at its start.
std::string key_of_a_new_process() {
  // Quoted for the shell: the build folder may hold spaces.
  std::FILE* output = popen("'" PRINT_BRIDGE_KEY_EXECUTABLE "'", "r");
  if (!output) return "not started";
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, output) != nullptr;
  pclose(output);
  return read ? std::string(line) : "no key";
}

// The shell's routes with the opener and the application commands recorded
// instead of run.
struct Routes {
  std::vector<std::string> opened;
  std::vector<std::string> application_calls;
  CommandRoutes routes;

  Routes() {
    routes.facilities.add(app_facility(AppFacts{"Tindrel Test", "0.1.0-build.7+569be990e358",
                                                "invalid.tindrel-test.desktop", "app", "0.1.0"}));
    // Registered, but without the commands granted to it.
    routes.facilities.add(Facility{.name = "menu", .commands = {}, .handle = {}});
    routes.facilities.add(opener_facility([this](const std::string& url) -> Result<void> {
      opened.push_back(url);
      if (url.find("unhandled") != std::string::npos)
        return fail("No application handles this address.");
      return Done{};
    }));
    routes.facilities.add(Facility{.name = "updater"});
    routes.bridge_key = key;
    routes.application_commands = [this](const std::string& name, const CommandReply& reply) {
      application_calls.push_back(name);
      if (name != "engine_connect") return false;
      reply->resolve("{}");
      return true;
    };
  }

  Answer dispatch(std::string text, std::string label = "main", std::string uri = own_page) {
    auto reply = std::make_shared<RecordedReply>();
    dispatch_command(
        routes, platform::BridgeMessage{std::move(text), std::move(label), std::move(uri)}, reply);
    // Checked as soon as dispatch_command returns, so the handlers set up here have to answer
    // within the call. The fallback answer lets a missing reply fail the comparison instead of
    // reading an empty optional.
    EXPECT_EQ(reply->answers(), 1);
    return reply->answer().value_or(Answer{false, "no answer"});
  }
};

struct Case {
  const char* what;
  std::string message;
  std::string label;
  std::string page_uri;
  Answer expected;
};

TEST(CommandDispatch, answers_each_call_with_the_text_the_page_receives) {
  const std::vector<Case> cases = {
      {"a page of another origin may not connect",
       message("engine_connect"),
       "main",
       "https://example.com/",
       {false, text("Command engine_connect not allowed by ACL")}},
      {"another window may not open urls",
       message("plugin:opener|open_url", {{"url", "https://a.example/"}}),
       "other",
       own_page,
       {false, text("Command plugin:opener|open_url not allowed by ACL")}},
      {"a window whose label only begins with main is another window",
       message("engine_connect"),
       "main2",
       own_page,
       {false, text("Command engine_connect not allowed by ACL")}},
      {"a look-alike host is another origin",
       message("plugin:app|version"),
       "main",
       "tindrel-desktop://localhost.example/",
       {false, text("Command plugin:app|version not allowed by ACL")}},
      {"another origin's message is refused unread, however malformed",
       "not json",
       "main",
       "https://example.com/",
       {false, text(not_our_page)}},
      {"the updater's commands are not granted",
       message("plugin:updater|check"),
       "main",
       own_page,
       {false, text("Command plugin:updater|check not allowed by ACL")}},
      {"letter case matters",
       message("Engine_connect"),
       "main",
       own_page,
       {false, text("Command Engine_connect not found")}},
      {"a trailing space matters",
       message("engine_connect "),
       "main",
       own_page,
       {false, text("Command engine_connect  not found")}},
      {"a granted command of an absent facility",
       message("plugin:tray|new"),
       "main",
       own_page,
       {false, text("plugin tray not found")}},
      {"a granted command the shell does not implement",
       message("plugin:menu|new"),
       "main",
       own_page,
       {false, text("Command plugin:menu|new not found")}},
      {"the app facility answers from the configuration",
       message("plugin:app|version"),
       "main",
       "tindrel-desktop://localhost/settings/development",
       {true, text("0.1.0-build.7+569be990e358")}},
      {"a local file is outside the opener's scope",
       message("plugin:opener|open_url", {{"url", "file:///etc/passwd"}}),
       "main",
       own_page,
       {false, text("Not allowed to open url file:///etc/passwd")}},
      {"open_url without its url is refused as any command without an argument",
       message("plugin:opener|open_url"),
       "main",
       own_page,
       {false, text("Missing argument url of plugin:opener|open_url.")}},
      {"open_url with a url that is no text",
       message("plugin:opener|open_url", {{"url", 5}}),
       "main",
       own_page,
       {false, text("Invalid argument url of plugin:opener|open_url: expected a text.")}},
      {"the desktop's refusal reaches the page",
       message("plugin:opener|open_url", {{"url", "https://unhandled.example/"}}),
       "main",
       own_page,
       {false, text("No application handles this address.")}},
      {"a page without the page-start script's key is not ours, whatever its address",
       message("engine_connect", nlohmann::json::object(), "guessed"),
       "main",
       own_page,
       {false, text("Command engine_connect not allowed by ACL")}},
      {"an unkeyed facility call is refused too",
       R"({"name":"plugin:app|version","args":{}})",
       "main",
       own_page,
       {false, text("Command plugin:app|version not allowed by ACL")}},
      {"a message that is no command",
       "not json",
       "main",
       own_page,
       {false, text("The command message is malformed.")}},
      {"a name that is no text",
       R"({"name":7,"args":{}})",
       "main",
       own_page,
       {false, text("The command message is malformed.")}},
      // Depth counts containers inside one another, not one after another.
      {"a hundred empty objects side by side",
       message("engine_connect",
               {{"list", nlohmann::json(std::vector(100, nlohmann::json::object()))}}),
       "main",
       own_page,
       {true, "{}"}},
      {"a hundred empty arrays side by side",
       message("engine_connect",
               {{"list", nlohmann::json(std::vector(100, nlohmann::json::array()))}}),
       "main",
       own_page,
       {true, "{}"}},
  };
  for (const Case& c : cases) {
    Routes routes;
    EXPECT_EQ(routes.dispatch(c.message, c.label, c.page_uri), c.expected) << c.what;
  }
}

TEST(CommandDispatch, refuses_a_message_too_large_or_too_deep_before_it_reaches_a_handler) {
  const std::string too_deep = "The command message is nested deeper than 64 levels.";
  // The limit counts the message's own object: 64 arrays make 65 levels and are refused, while the
  // 63 used further down make exactly 64 and pass. Another origin gets its usual refusal instead
  // of the depth text, so it learns nothing of the limit.
  const std::vector<Case> cases = {
      {"a hundred thousand nested arrays",
       nested_message("engine_connect", 100000),
       "main",
       own_page,
       {false, text(too_deep)}},
      {"one level too deep, the message's own object counted",
       nested_message("engine_connect", 64),
       "main",
       own_page,
       {false, text(too_deep)}},
      {"objects count as arrays do",
       nested_objects_message(70),
       "main",
       own_page,
       {false, text(too_deep)}},
      {"one byte over the size limit",
       message("engine_connect", {{"pad", std::string(1024 * 1024, 'x')}}),
       "main",
       own_page,
       {false, text("The command message is larger than 1048576 bytes.")}},
      {"another origin's deep message is read only up to its name",
       nested_message("engine_connect", 100000),
       "main",
       "https://example.com/",
       {false, text("Command engine_connect not allowed by ACL")}},
      {"and no deeper than the limit when the name comes after",
       R"({"args":)" + std::string(100000, '[') + std::string(100000, ']') +
           R"(,"name":"engine_connect"})",
       "main",
       "https://example.com/",
       {false, text(not_our_page)}},
  };
  for (const Case& c : cases) {
    Routes routes;
    EXPECT_EQ(routes.dispatch(c.message, c.label, c.page_uri), c.expected) << c.what;
    // The size and depth refusals must come before the handler, not replace its answer afterwards.
    EXPECT_TRUE(routes.application_calls.empty()) << c.what;
  }

  Routes routes;
  EXPECT_EQ(routes.dispatch(nested_message("engine_connect", 63)), (Answer{true, "{}"}))
      << "the deepest message allowed";
  // With an empty pad the message measures its own overhead, 68 bytes. Each x adds one byte and
  // needs no escape, so a pad of 1048576 - 68 = 1048508 lands exactly on the limit.
  std::string largest = message("engine_connect", {{"pad", ""}});
  largest = message("engine_connect", {{"pad", std::string(1024 * 1024 - largest.size(), 'x')}});
  ASSERT_EQ(largest.size(), 1024u * 1024u);
  EXPECT_EQ(routes.dispatch(largest), (Answer{true, "{}"})) << "the largest message allowed";
}

// The web view hands a page's string over unconverted: a message of hundreds of
// megabytes must cost no copy, from any sender, and a foreign page's message
// is read only as far as its name.
TEST(CommandDispatch, a_message_is_converted_only_when_its_size_allows_and_only_once) {
  const std::string too_large = text("The command message is larger than 1048576 bytes.");
  struct Converted {
    const char* what;
    std::string uri;
    std::size_t least_bytes;
    std::string message;
    bool converted;
    Answer expected;
  };
  const std::size_t huge = std::size_t{256} << 20;
  const std::vector<Converted> cases = {
      {"a foreign page's huge message",
       "http://127.0.0.1:8000/",
       huge,
       "",
       false,
       {false, too_large}},
      {"our page's huge message", own_page, huge, "", false, {false, too_large}},
      {"a look-alike of our origin",
       "tindrel-desktop://LOCALHOST/",
       huge,
       "",
       false,
       {false, too_large}},
      {"a foreign page's small message names its command",
       "http://127.0.0.1:8000/",
       40,
       message("plugin:app|version"),
       true,
       {false, text("Command plugin:app|version not allowed by ACL")}},
      {"our port variant is foreign",
       "tindrel-desktop://localhost:80/",
       40,
       message("plugin:app|version"),
       true,
       {false, text("Command plugin:app|version not allowed by ACL")}},
      // Fewer units than bytes: the converted size is checked again.
      {"a message longer in bytes than in units",
       own_page,
       10,
       message("engine_connect", {{"pad", std::string(1024 * 1024, 'x')}}),
       true,
       {false, too_large}},
      {"our page's message", own_page, 40, message("engine_connect"), true, {true, "{}"}},
  };
  for (const Converted& c : cases) {
    Routes routes;
    int conversions = 0;
    auto reply = std::make_shared<RecordedReply>();
    dispatch_command(routes.routes,
                     platform::BridgeMessage{platform::BridgeText(c.least_bytes,
                                                                  [&] {
                                                                    ++conversions;
                                                                    return c.message;
                                                                  }),
                                             "main", c.uri},
                     reply);
    EXPECT_EQ(conversions, c.converted ? 1 : 0) << c.what;
    EXPECT_EQ(reply->answer().value_or(Answer{false, "no answer"}), c.expected) << c.what;
  }
}

// One Routes serves all the calls, so the empty lists at the end cover a foreign origin, an empty
// key, a URL outside the opener's scope and two wrong window labels together. The dispatch()
// helper still expects one answer to each.
TEST(CommandDispatch, refused_calls_never_reach_a_handler) {
  Routes routes;
  routes.dispatch(message("engine_connect"), "main", "https://example.com/");
  routes.dispatch(message("engine_connect", nlohmann::json::object(), ""));
  routes.dispatch(message("plugin:opener|open_url", {{"url", "file:///etc/passwd"}}));
  routes.dispatch(message("plugin:opener|open_url", {{"url", "https://a.example/"}}), "other");
  routes.dispatch(message("plugin:opener|open_url", {{"url", "https://a.example/"}}), "mainx");
  EXPECT_TRUE(routes.opened.empty());
  EXPECT_TRUE(routes.application_calls.empty());
}

TEST(CommandDispatch, allowed_calls_reach_their_handler_with_what_the_page_sent) {
  Routes routes;
  EXPECT_EQ(
      routes.dispatch(message("plugin:opener|open_url", {{"url", "mailto:someone@example.com"}})),
      (Answer{true, "null"}));
  // Exactly one entry, equal to what the page sent: the URL arrives unchanged and is opened once.
  EXPECT_EQ(routes.opened, std::vector<std::string>{"mailto:someone@example.com"});

  // A message may leave out "args" altogether and still reach its handler.
  EXPECT_EQ(routes.dispatch(R"({"name":"engine_connect","key":"0123456789abcdef"})"),
            (Answer{true, "{}"}));
  // A name without a facility needs no grant, so this one gets as far as the application handler,
  // which declines it. That is why both names are in the list below.
  EXPECT_EQ(routes.dispatch(message("ENGINE_CONNECT")),
            (Answer{false, text("Command ENGINE_CONNECT not found")}));
  EXPECT_EQ(routes.application_calls,
            (std::vector<std::string>{"engine_connect", "ENGINE_CONNECT"}));
}

TEST(BridgeKey, every_key_is_new_within_a_run_and_from_one_start_to_the_next) {
  const std::string first = new_bridge_key();
  EXPECT_EQ(first.size(), 64u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
  EXPECT_NE(new_bridge_key(), first);
  // A generator seeded the same way at every start makes the same keys in every process.
  EXPECT_NE(key_of_a_new_process(), key_of_a_new_process());
}

}  // namespace
}  // namespace tindrel::commands
