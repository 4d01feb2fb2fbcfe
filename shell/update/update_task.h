#pragma once

// The update at every start: check, download, verify, install, restart.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "shell/base/app_handle.h"
#include "shell/base/result.h"
#include "shell/update/check.h"
#include "shell/update/http_get.h"
#include "shell/update/install_bundle.h"

namespace tindrel::update {

struct Updater {
  CheckInputs check;
  std::string pubkey;
  TlsTrust trust;
  std::filesystem::path installed_bundle;
};

// The directory two levels above an executable in "Contents/MacOS", or the
// executable's own directory.
Result<std::filesystem::path> installed_bundle_for(const std::filesystem::path& executable);

Result<Updater> obtain_updater(std::string_view section, std::string_view ca_roots,
                               std::string_view current_version,
                               const Result<std::filesystem::path>& executable);

// Check, download, verify, install. True when a new bundle is in place and
// the restart is due; false when there is nothing newer.
Result<bool> update_bundle(const Updater& updater, const InstallSteps& steps);

// "Desktop update check failed: " and the text, on one line whatever the text
// holds (an archive's entry names, a server's version text).
std::string failure_line(std::string_view text);

// The task's whole run; a failure is the one line on standard error and the
// app goes on as it is. Blocks its thread for as long as it takes; a restart
// is handed to the main thread.
void check_for_update(const AppHandle& app);

}  // namespace tindrel::update
