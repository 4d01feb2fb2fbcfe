#pragma once

// The release manifest the update server answers with, read as a closed set
// of known fields (others ignored), and the choice of this platform's entry.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/base/result.h"
#include "shell/config/semantic_version.h"
#include "shell/config/url.h"

namespace tindrel::update {

struct PlatformEntry {
  Url url;
  std::string signature;  // base64 of the .minisig file's text
};

struct Manifest {
  SemanticVersion version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  // Keyed form when present; the flat form's entry otherwise.
  std::optional<std::map<std::string, PlatformEntry>> platforms;
  std::optional<PlatformEntry> flat;
};

// A body that is JSON at all, with the fields that were given twice, so the
// two failures (not JSON, not a manifest) stay apart.
struct ManifestJson {
  std::string text;
  // Dotted paths of repeated object members: "version", "platforms.linux-x86_64.url".
  std::vector<std::string> repeated;
};

Result<ManifestJson> read_manifest_json(std::string_view body);

Result<Manifest> parse_manifest(const ManifestJson& json);

// The first key present in the keyed form, or the flat entry; checked before
// the version is looked at.
Result<PlatformEntry> choose_platform_entry(const Manifest& manifest,
                                            const std::vector<std::string>& keys);

}  // namespace tindrel::update
