#include "shell/commands/page_start_script.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tindrel::commands {
namespace {

constexpr const char* key = "0123456789abcdef0123456789abcdef";

// A page for the script: a channel that answers as the shell does, with an envelope's text per
// command, then page scripts that replace what the bridge could be made to call, each noting what
// it is handed, and that print how each command settled.
constexpr const char* page_before = R"js(
const seen = [];
const replies = {
  'plugin:app|version': '{"ok":"shell"}',
  'plugin:app|refused': '{"err":{"reason":"no"}}',
  'plugin:app|garbled': '{"ok":',
};
const channel = {
  postMessage(message) {
    seen.push('channel ' + message);
    return Promise.resolve(replies[/"name":"([^"]*)"/.exec(message)[1]]);
  },
};
globalThis.window = { webkit: { messageHandlers: { tindrelBridge: channel } }, addEventListener() {} };
globalThis.location = { protocol: 'tindrel-desktop:', host: 'localhost' };
)js";

constexpr const char* page_after = R"js(
channel.postMessage = (message) => {
  seen.push('replaced postMessage ' + message);
  return Promise.resolve('{"ok":"page"}');
};
const realStringify = JSON.stringify;
JSON.stringify = (value, ...rest) => {
  seen.push('replaced stringify ' + Object.keys(Object(value)).join(','));
  return realStringify(value, ...rest);
};
const realParse = JSON.parse;
JSON.parse = (text) => {
  seen.push('replaced parse ' + text);
  return realParse(text);
};
Object.defineProperty(Object.prototype, 'toJSON', {
  configurable: true,
  value() {
    seen.push('toJSON ' + Object.keys(this).join(','));
    return this;
  },
});
const settle = (name) =>
  window.__TINDREL_BRIDGE__.invoke(name, { a: 1 }).then(
    (value) => ({ value }),
    (error) => ({ error: error instanceof Error ? 'Error: ' + error.message : error }),
  );
Promise.all(['plugin:app|version', 'plugin:app|refused', 'plugin:app|garbled'].map(settle)).then(
  (outcomes) => {
    delete Object.prototype.toJSON;
    process.stdout.write(realStringify({ outcomes, seen }));
  },
);
)js";

// What the page saw, run by Node as a page of ours would run it.
nlohmann::json run_page(const std::string& script) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tindrel-page-start-XXXXXX").string();
  const std::filesystem::path folder = mkdtemp(pattern.data());
  const std::filesystem::path page = folder / "page.js";
  std::ofstream(page) << page_before << script << page_after;
  const std::string command = "'" + std::string(NODE_EXECUTABLE) + "' '" + page.string() + "'";
  std::string output;
  if (std::FILE* node = popen(command.c_str(), "r")) {
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, node)) > 0;)
      output.append(chunk, n);
    pclose(node);
  }
  std::filesystem::remove_all(folder);
  return nlohmann::json::parse(output, nullptr, /*allow_exceptions=*/false);
}

TEST(PageStartScript, what_a_later_page_script_replaces_never_sees_a_message_or_the_key) {
  if (!std::filesystem::exists(NODE_EXECUTABLE)) GTEST_SKIP() << "no Node.js to run the script";
  const nlohmann::json page = run_page(page_start_script(key));
  ASSERT_TRUE(page.is_object()) << "the page did not finish";
  std::vector<std::string> sent;
  for (const std::string entry : page["seen"]) {
    if (entry.starts_with("channel ")) {
      sent.push_back(entry.substr(8));
    } else {
      // The page's own arguments may pass through its toJSON; nothing else may.
      EXPECT_TRUE(entry.starts_with("toJSON a")) << entry;
      EXPECT_EQ(entry.find(key), std::string::npos) << entry;
    }
  }
  std::vector<std::string> expected;
  for (const char* name : {"version", "refused", "garbled"})
    expected.push_back(std::string(R"({"name":"plugin:app|)") + name +
                       R"(","args":{"a":1},"key":")" + key + R"("})");
  EXPECT_EQ(sent, expected);
}

TEST(PageStartScript, a_reply_resolves_with_its_value_or_rejects_with_the_plain_value_it_names) {
  if (!std::filesystem::exists(NODE_EXECUTABLE)) GTEST_SKIP() << "no Node.js to run the script";
  const nlohmann::json page = run_page(page_start_script(key));
  ASSERT_TRUE(page.is_object()) << "the page did not finish";
  EXPECT_EQ(page["outcomes"], nlohmann::json::parse(R"([
    {"value": "shell"},
    {"error": {"reason": "no"}},
    {"error": "Error: The command reply is not JSON."}
  ])"));
}

}  // namespace
}  // namespace tindrel::commands
