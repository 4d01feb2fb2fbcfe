#pragma once

// Asking the update server whether a newer release exists.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/base/result.h"
#include "shell/config/semantic_version.h"
#include "shell/config/url.h"
#include "shell/update/http_get.h"
#include "shell/update/platform_words.h"

namespace tindrel::update {

struct AvailableUpdate {
  SemanticVersion version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string download_url;
  std::string signature;
};

struct CheckInputs {
  std::vector<Url> endpoints;  // in the configured order
  SemanticVersion current_version;
  PlatformWords words;
};

// A manifest is a few hundred bytes; a longer answer is no manifest, and is
// not kept to find that out.
inline constexpr std::uint64_t kManifestBodyLimit = 1024 * 1024;

// One GET with the given Accept value, keeping at most `body_limit` bytes;
// http_get in the app, a table in tests.
using Fetch = std::function<Result<HttpReply>(const std::string& url, const std::string& accept,
                                              std::uint64_t body_limit)>;

// No value: no newer release (a 204, or a version not above ours).
Result<std::optional<AvailableUpdate>> check_for_release(const CheckInputs& inputs,
                                                         const Fetch& fetch);

}  // namespace tindrel::update
