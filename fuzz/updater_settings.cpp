// The configuration's "updater" section. It is compiled in, but a build can
// carry any text there, and start-up must refuse a bad one, not crash on it.
#include "shell/update/updater_settings.h"
#include "fuzz/fuzz_input.h"

using namespace tindrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Result<UpdaterSettings> settings = parse_updater_settings(fuzz::as_text(data, size));
  if (!settings) return 0;
  if (!settings->dangerousInsecureTransportProtocol) {
    for (const Url& endpoint : settings->endpoints) {
      fuzz::require(endpoint.scheme == "https", "only https endpoints without the insecure flag");
    }
  }
  return 0;
}
