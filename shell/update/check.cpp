#include "shell/update/check.h"

#include "shell/update/endpoint.h"
#include "shell/update/manifest.h"
#include "shell/update/version_order.h"

namespace tindrel::update {
namespace {

bool successful(long status) { return status >= 200 && status <= 299; }

// What the endpoints gave: a manifest, a 204, or the error to report.
Result<std::optional<Manifest>> ask_endpoints(const CheckInputs& inputs, const Fetch& fetch) {
  const std::string current = to_string(inputs.current_version);
  std::optional<Failure> remembered;
  for (const Url& endpoint : inputs.endpoints) {
    Result<Url> url = expand_endpoint(endpoint, current, inputs.words);
    if (!url) return url.error();

    Result<HttpReply> reply = fetch(url->text, "application/json", kManifestBodyLimit);
    if (!reply) {
      remembered = reply.error();
      continue;
    }
    // An answer outside 2xx leaves an earlier error as it was.
    if (!successful(reply->status)) continue;
    if (reply->status == 204) return std::optional<Manifest>();
    if (reply->body_error) return fail(*reply->body_error);

    Result<ManifestJson> json = read_manifest_json(reply->body);
    if (!json) return json.error();
    Result<Manifest> manifest = parse_manifest(*json);
    if (!manifest) {
      remembered = manifest.error();
      continue;
    }
    return std::optional<Manifest>(std::move(manifest).value());
  }
  if (remembered) return *remembered;
  return fail("Could not fetch a valid release JSON from the remote");
}

}  // namespace

Result<std::optional<AvailableUpdate>> check_for_release(const CheckInputs& inputs,
                                                         const Fetch& fetch) {
  Result<std::optional<Manifest>> asked = ask_endpoints(inputs, fetch);
  if (!asked) return asked.error();
  if (!*asked) return std::optional<AvailableUpdate>();
  Manifest& manifest = **asked;

  // Before the version: a manifest without an entry for us fails every time.
  Result<PlatformEntry> entry = choose_platform_entry(manifest, platform_keys(inputs.words));
  if (!entry) return entry.error();

  // Never a downgrade, never the same version again.
  if (compare_versions(manifest.version, inputs.current_version) <= 0) {
    return std::optional<AvailableUpdate>();
  }
  return std::optional<AvailableUpdate>(AvailableUpdate{
      .version = std::move(manifest.version),
      .notes = std::move(manifest.notes),
      .pub_date = std::move(manifest.pub_date),
      .download_url = entry->url.text,
      .signature = entry->signature,
  });
}

}  // namespace tindrel::update
