#pragma once

// Answers the web view's requests under the app's own origin from the
// embedded table. Every request decompresses its file anew; nothing is cached.

#include <optional>
#include <string>
#include <string_view>

#include "shell/base/result.h"
#include "shell/embedded/embedded_files.h"

namespace tindrel {

struct ServedFile {
  // The uncompressed bytes to answer with.
  std::string bytes;
  // Value for the Content-Type header.
  std::string content_type;
  // Value for the Content-Security-Policy header; set for pages only.
  std::optional<std::string> policy;
  // The asset key that answered the request, e.g. "/index.html" for "/".
  std::string key;
};

// `request_path` is the path component of the request URI as sent (still
// percent-encoded, no query or fragment). `configured_policy` is the
// configuration's content security policy. Fails only when the table has no
// start page.
Result<ServedFile> serve(const EmbeddedFiles& files, std::string_view request_path,
                         std::string_view configured_policy);

}  // namespace tindrel
