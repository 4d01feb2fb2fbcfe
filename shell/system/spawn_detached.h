#pragma once

// Starts a program that belongs to nobody: its own session, the standard
// streams on /dev/null, no other descriptor of ours, environment and working
// directory inherited. Nothing of it is kept and it leaves no zombie behind.

#include <filesystem>
#include <string>
#include <vector>

#include "shell/base/result.h"

namespace tindrel::system {

// Returns once the program has been executed (or exec failed); a failure is the
// operating system's description of why it could not be started.
tindrel::Result<void> spawn_detached(const std::filesystem::path& program,
                                     const std::vector<std::string>& arguments);

}  // namespace tindrel::system
