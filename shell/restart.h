#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/base/result.h"

namespace tindrel {

// The system calls a restart is made of, so that a test can watch them.
struct RestartSteps {
  std::function<Result<std::filesystem::path>()> executable_path;
  std::function<Result<void>(const std::filesystem::path&, const std::vector<std::string>&)> start;
  std::function<void(int status)> exit;
};

// Starts the bundle's main executable (or this one outside a bundle) with the
// arguments less the program name, then exits with status 0 whether or not
// the start worked.
void restart_with(const RestartSteps& steps, const std::vector<std::string>& arguments);

[[noreturn]] void restart_application(const std::vector<std::string>& arguments);

}  // namespace tindrel
