#pragma once

// Where an executable's bundle keeps its resources, and which executable a
// restart starts. Pure path logic plus one file read, so it is testable anywhere.

#include <filesystem>
#include <optional>

#include "shell/base/result.h"

namespace tindrel {

// "../Resources" resolved against the executable's directory; inside a bundle
// that is Contents/Resources.
std::filesystem::path resource_directory_for(const std::filesystem::path& executable);

// Contents/Info.plist when the executable lies in a bundle's Contents/MacOS directory.
std::optional<std::filesystem::path> enclosing_bundle_info_plist(
    const std::filesystem::path& executable);

// Inside a bundle: the executable its Info.plist names under CFBundleExecutable,
// in the same MacOS directory. Outside one: the running executable itself. A
// bundle whose Info.plist cannot be read or names no plain file fails.
Result<std::filesystem::path> restart_executable_for(
    const std::filesystem::path& running_executable);

}  // namespace tindrel
