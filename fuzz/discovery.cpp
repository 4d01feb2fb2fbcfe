// The engine's discovery file: any process of the user can write it.
#include "fuzz/fuzz_input.h"
#include "shell/engine/read_discovery.h"

using namespace tindrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Result<engine::EngineConnection> connection = engine::parse_discovery(fuzz::as_text(data, size));
  if (!connection) {
    fuzz::require(connection.error().text.starts_with("Tindrel Engine discovery is invalid: "),
                  "every refusal names the discovery file");
    return 0;
  }
  // The address rule itself has a target of its own, loopback_address.
  Result<engine::EngineConnection> kept = engine::require_loopback(*connection);
  if (!kept)
    fuzz::require(kept.error().text.ends_with(" is not on this machine's loopback"),
                  "an address refusal says why");
  return 0;
}
