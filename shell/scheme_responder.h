#pragma once

#include <string_view>

#include "shell/embedded/embedded_files.h"
#include "shell/platform/platform.h"

namespace tindrel {

// One request of the web view under the app's own origin, answered from the
// embedded files: 200 with the file, or 404 when even the start page is missing.
platform::SchemeResponse respond_to_request(const EmbeddedFiles& files, std::string_view path,
                                            std::string_view configured_policy);

}  // namespace tindrel
