/*
 * Hands a fixed shell script and two paths to an elevated /bin/sh and reads success from exit
 * status 0. The start runs on the main thread and passes its pid back through a promise. The
 * calling thread blocks for that pid, then for the exit.
 */
#include "shell/update/privileged_step.h"

#include <future>
#include <memory>

#include "shell/platform/platform.h"

namespace tindrel::update {

const std::string_view privileged_step_script = R"(set -u
new=$1
installed=$2
aside=$installed.previous-$$
mv -T -- "$installed" "$aside" || exit 1
if mv -T -- "$new" "$installed"; then
  rm -rf -- "$aside"
  exit 0
fi
rm -rf -- "$installed"
mv -T -- "$aside" "$installed"
exit 1
)";

Result<void> replace_with_privileges(const AppHandle& app, const std::filesystem::path& replacement,
                                     const std::filesystem::path& installed) {
  const Failure refused{"Failed to move the new app into place"};
  // Shared because the closure has to be copyable and a promise can only be moved; the closure's
  // copy also keeps it alive.
  auto started = std::make_shared<std::promise<Result<int>>>();
  std::future<Result<int>> process = started->get_future();
  const std::vector<std::string> arguments{"-c", std::string(privileged_step_script),
                                           "tindrel-install-step", replacement.string(),
                                           installed.string()};
  app.run_on_main_thread(
      [started, arguments] { started->set_value(platform::start_elevated("/bin/sh", arguments)); });
  Result<int> pid = process.get();
  if (!pid) return refused;
  Result<int> status = platform::wait_for_exit(*pid);
  if (!status || *status != 0) return refused;
  return Done{};
}

}  // namespace tindrel::update
