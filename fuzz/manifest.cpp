// The release manifest: the body of the update server's reply, read as the
// update check reads it, then this platform's entry chosen.
#include "shell/update/manifest.h"
#include "fuzz/fuzz_input.h"
#include "shell/update/platform_words.h"

using namespace tindrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Result<update::ManifestJson> json = update::read_manifest_json(fuzz::as_text(data, size));
  if (!json) return 0;
  Result<update::Manifest> manifest = update::parse_manifest(*json);
  if (!manifest) {
    fuzz::require(!manifest.error().text.empty(), "a refusal says why");
    return 0;
  }
  fuzz::require(manifest->platforms.has_value() || manifest->flat.has_value(),
                "a manifest names some archive");
  static const std::vector<std::string> keys = update::platform_keys(update::this_platform());
  Result<update::PlatformEntry> entry = update::choose_platform_entry(*manifest, keys);
  if (entry) fuzz::require(!entry->url.text.empty(), "a chosen entry has its URL");
  return 0;
}
