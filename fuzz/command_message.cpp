// The bridge's message: any script of a page shown in the window can send one.
// The input is the message's text, parsed alone and then routed through the
// shell's own facilities from our page, from another window and from a
// foreign page. Every message is answered exactly once with a JSON value.
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_input.h"
#include "shell/commands/dispatch.h"
#include "shell/commands/tests/recorded_reply.h"
#include "shell/commands/tests/shell_registry.h"

using namespace tindrel;

namespace {

const commands::CommandRoutes& routes() {
  static const commands::CommandRoutes routes{
      .facilities = commands::testing::shell_registry(),
      // engine_connect answers at once here; its own steps have a target of their own.
      .application_commands =
          [](const std::string& name, const commands::CommandReply& reply) {
            if (name != "engine_connect") return false;
            reply->resolve("{}");
            return true;
          },
      .bridge_key = "0123456789abcdef",
  };
  return routes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(fuzz::as_text(data, size));
  Result<commands::CommandRequest> request = commands::parse_command_message(text);
  if (!request) fuzz::require(!request.error().text.empty(), "a refusal says why");

  struct Sender {
    const char* label;
    const char* page;
  };
  for (Sender sender : {Sender{"main", "tindrel-desktop://localhost/"},
                        Sender{"other", "tindrel-desktop://localhost/settings"},
                        Sender{"main", "https://example.com/"}}) {
    auto reply = std::make_shared<tindrel::testing::RecordedReply>();
    commands::dispatch_command(routes(), platform::BridgeMessage{text, sender.label, sender.page},
                               reply);
    fuzz::require(reply->answers() == 1, "every message is answered exactly once");
    fuzz::require(nlohmann::json::accept(reply->answer()->json), "every answer is JSON");
  }
  return 0;
}
