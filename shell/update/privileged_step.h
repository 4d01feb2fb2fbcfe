#pragma once

// Replacing a bundle the user may not write, with administrator rights.

#include <filesystem>
#include <string_view>

#include "shell/base/app_handle.h"
#include "shell/base/result.h"

namespace tindrel::update {

// Run by /bin/sh as root with the new bundle as $1 and the installed one as $2:
// the old bundle moves aside, the new one in, and the old one back if that
// fails. The paths are never part of the script's text.
extern const std::string_view privileged_step_script;

// Starts the step through the desktop's elevation on the main thread, as the
// toolkit wants, and waits here for its end. Refused, cancelled or failed:
// "Failed to move the new app into place".
Result<void> replace_with_privileges(const AppHandle& app, const std::filesystem::path& replacement,
                                     const std::filesystem::path& installed);

}  // namespace tindrel::update
