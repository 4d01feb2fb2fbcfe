#pragma once

// The shell's facilities in the order they are set up. Commands a facility
// does not implement answer "Command {name} not found".

#include <functional>
#include <string>
#include <vector>

#include "shell/command_dispatch.h"

namespace tindrel {

// What the app facility's read-only queries answer.
struct AppFacts {
  std::string name;
  std::string version;
  std::string identifier;
  std::string bundle_type;
  std::string shell_version;
};

using OpenUrl = std::function<Result<void>(const std::string& url)>;

// path, event, window, webview, app, resources, image, menu: set up one by one.
std::vector<Facility> shell_facilities(const AppFacts& facts);

// The URL opener. Its scope was checked before the call reaches it.
Facility opener_facility(OpenUrl open_url);

}  // namespace tindrel
