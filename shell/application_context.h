#pragma once

// The record built once at start, on its own thread, and read-only after.

#include <cstdint>
#include <span>
#include <string_view>

#include "shell/base/result.h"
#include "shell/config/configuration.h"
#include "shell/embedded/embedded_files.h"

namespace tindrel {

struct ApplicationContext {
  const Configuration* configuration = nullptr;
  PackageInfo package;
  const EmbeddedFiles* files = nullptr;
  std::span<const std::uint8_t> window_icon;
  std::span<const std::string_view> granted_commands;
};

// Fails when the configured version or development address does not parse.
Result<ApplicationContext> construct_application_context();

}  // namespace tindrel
