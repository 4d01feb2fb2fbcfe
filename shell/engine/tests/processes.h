#pragma once

// Starting and stopping the engines the tests run, so that none outlives a test.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tindrel::engine::testing {

// Runs program with arguments, this process's environment plus `extra`, and
// both output streams appended to `output`.
pid_t start_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& extra,
                    const std::filesystem::path& output);

// SIGTERM, then SIGKILL if it lingers; reaps it when it is our child.
void stop_process(pid_t pid);

}  // namespace tindrel::engine::testing
