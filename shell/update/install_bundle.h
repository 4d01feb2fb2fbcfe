#pragma once

// Replaces the installed .app bundle with the one in a verified archive, so
// that at every moment a whole bundle is at the installed path or can be put
// back there.

#include <filesystem>
#include <functional>
#include <string_view>

#include "shell/base/result.h"
#include "shell/system/file_steps.h"

namespace tindrel::update {

struct InstallSteps {
  system::FileSteps files;
  // Puts `replacement` in the place of `installed` with administrator rights;
  // fails when refused or cancelled, leaving `installed` as it was.
  std::function<Result<void>(const std::filesystem::path& replacement,
                             const std::filesystem::path& installed)>
      replace_with_privileges;
  // Where the temporary directories go when the bundle's own directory is not
  // writable (the privileged step moves across file systems).
  std::filesystem::path fallback_temp_parent;
};

Result<void> install_bundle(std::string_view archive, const std::filesystem::path& installed,
                            const InstallSteps& steps);

}  // namespace tindrel::update
