#include "shell/update/update_task.h"

#include <cstdio>

#include "shell/config/configuration.h"
#include "shell/platform/platform.h"
#include "shell/update/download.h"
#include "shell/update/minisign.h"
#include "shell/update/privileged_step.h"
#include "shell/update/unpack_archive.h"
#include "shell/update/updater_settings.h"

namespace tindrel::update {
namespace {

namespace fs = std::filesystem;

// The error_code overload does not throw for an unusable temporary directory; /tmp is the
// fallback.
fs::path system_temp_directory() {
  std::error_code error;
  fs::path path = fs::temp_directory_path(error);
  return error ? fs::path("/tmp") : path;
}

}  // namespace

// With the executable `/Applications/A.app/Contents/MacOS/a` the result is `/Applications/A.app`;
// with `/opt/a/bin/a` it is `/opt/a/bin`.
Result<fs::path> installed_bundle_for(const fs::path& executable) {
  const fs::path directory = executable.parent_path();
  const Failure unknown{"Failed to determine updater package extract path."};
  if (directory.empty()) return unknown;
  if (directory.string().find("Contents/MacOS") == std::string::npos) return directory;
  const fs::path contents = directory.parent_path();
  const fs::path bundle = contents.parent_path();
  // The parent of the root is the root itself, so equal paths mean there were not two levels to
  // climb. `/Contents/MacOS/a` would give `/`, which has no relative part and is refused, so the
  // root directory is not taken for the bundle.
  if (contents == directory || bundle == contents || !bundle.has_relative_path()) return unknown;
  return bundle;
}

Result<Updater> obtain_updater(std::string_view section, std::string_view ca_roots,
                               std::string_view current_version,
                               const Result<fs::path>& executable) {
  Result<UpdaterSettings> settings = parse_updater_settings(section);
  if (!settings) return settings.error();
  if (settings->endpoints.empty()) return fail("Updater does not have any endpoints set.");
  Result<SemanticVersion> version = parse_semantic_version(current_version);
  if (!version) return version.error();
  // The caller's own error about the executable is replaced by this general text.
  if (!executable) return fail("Failed to determine updater package extract path.");
  Result<fs::path> bundle = installed_bundle_for(*executable);
  if (!bundle) return bundle.error();
  // TlsTrust is filled by position, with the insecure-transport flag last although UpdaterSettings
  // declares it first. Three bools in the wrong order would still compile. The roots are copied,
  // so the Updater does not depend on the text behind the view.
  return Updater{
      .check = CheckInputs{settings->endpoints, std::move(version).value(), this_platform()},
      .pubkey = settings->pubkey,
      .trust = TlsTrust{std::string(ca_roots), settings->dangerousAcceptInvalidCerts,
                        settings->dangerousAcceptInvalidHostnames,
                        settings->dangerousInsecureTransportProtocol},
      .installed_bundle = std::move(bundle).value(),
  };
}

Result<bool> update_bundle(const Updater& updater, const InstallSteps& steps) {
  const Fetch fetch = [&](const std::string& url, const std::string& accept,
                          std::uint64_t body_limit) {
    return http_get(HttpRequest{url, accept, body_limit, updater.trust});
  };
  Result<std::optional<AvailableUpdate>> checked = check_for_release(updater.check, fetch);
  if (!checked) return checked.error();
  if (!*checked) return false;

  // Download, verify and install run back to back; nothing touches the disk
  // before the signature holds.
  const DownloadGet get = [&](const std::string& url, std::uint64_t body_limit,
                              const ChunkProgress& progress) {
    return http_get(HttpRequest{url, "application/octet-stream", body_limit, updater.trust},
                    progress);
  };
  Result<std::string> archive = download_update(**checked, get, DownloadCallbacks{});
  if (!archive) return archive.error();
  if (Result<void> verified = verify_archive(*archive, (*checked)->signature, updater.pubkey);
      !verified) {
    return verified.error();
  }
  if (Result<void> installed = install_bundle(*archive, updater.installed_bundle, steps);
      !installed) {
    return installed.error();
  }
  return true;
}

std::string failure_line(std::string_view text) {
  std::string line = "Desktop update check failed: ";
  // Each line break becomes one space, so "a\r\nb" comes out with two spaces between the letters.
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  return line + "\n";
}

void check_for_update(const AppHandle& app) {
  const Configuration& configuration = compiled_configuration();
  Result<Updater> updater =
      obtain_updater(configuration.updater_section, configuration.updater_ca_roots, app.version,
                     platform::launch_executable_path());
  // A failed setup is passed on as a failed update, so both kinds end in the same report below.
  Result<bool> updated =
      updater
          ? update_bundle(*updater,
                          InstallSteps{
                              .files = system::system_file_steps(unpack_archive),
                              .replace_with_privileges =
                                  [&app](const fs::path& replacement, const fs::path& installed) {
                                    return replace_with_privileges(app, replacement, installed);
                                  },
                              .fallback_temp_parent = system_temp_directory(),
                          })
          : Result<bool>(updater.error());
  if (!updated) {
    const std::string line = failure_line(updated.error().text);
    // Written by length and not as a format, so a percent sign or a null character in the text
    // does no harm to the line.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return;
  }
  // From the main thread: a process started here would inherit this thread's
  // lowered priority, and could not raise it again.
  if (*updated) app.run_on_main_thread(app.restart);
}

}  // namespace tindrel::update
