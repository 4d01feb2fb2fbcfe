#include "shell/embedded/serve.h"

#include <vector>

#include "shell/embedded/content_policy.h"
#include "shell/embedded/content_type.h"
#include "shell/embedded/decompress.h"
#include "shell/embedded/request_path.h"
#include "shell/embedded/utf8.h"

namespace tindrel {
namespace {

std::string page_policy(const EmbeddedFiles& files, std::string_view key,
                        std::string_view configured_policy) {
  std::vector<std::string_view> digests(files.global_digests.begin(), files.global_digests.end());
  if (std::string_view own = files.page_digest(key); !own.empty()) digests.push_back(own);
  return policy_with_script_digests(configured_policy, digests);
}

}  // namespace

Result<ServedFile> serve(const EmbeddedFiles& files, std::string_view request_path,
                         std::string_view configured_policy) {
  std::string name = requested_name(request_path);
  for (std::size_t candidate = 0; candidate < candidate_key_count; ++candidate) {
    std::string key = candidate_key(name, candidate);
    const EmbeddedFile* file = files.find(key);
    if (!file) continue;
    std::optional<std::string> bytes = decompress(*file);
    if (!bytes) continue;  // an entry that does not decode counts as missing

    ServedFile served;
    // The type follows the file that answers, not the path asked for: an
    // unknown "/x.js" is answered with the start page, which is HTML.
    served.content_type = content_type(key, *bytes);
    if (key.ends_with(".html")) {
      served.bytes = valid_utf8(*bytes);
      served.policy = page_policy(files, key, configured_policy);
    } else {
      served.bytes = std::move(*bytes);
    }
    served.key = std::move(key);
    return served;
  }
  return fail("The embedded interface has no start page to answer " + std::string(request_path) +
              " with.");
}

}  // namespace tindrel
