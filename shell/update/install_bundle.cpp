#include "shell/update/install_bundle.h"

#include <cerrno>

namespace tindrel::update {
namespace {

namespace fs = std::filesystem;
using system::StepOutcome;

constexpr std::string_view privileged_failure = "Failed to move the new app into place";

bool permission_refused(const StepOutcome& outcome) {
  return outcome.error == EACCES || outcome.error == EPERM || outcome.error == EROFS;
}

struct TempDirectories {
  fs::path backup;
  fs::path extraction;
  // False when the bundle's directory refused them: it is not ours to write.
  bool beside_bundle = true;
};

// Beside the bundle, so that the renames stay on one file system.
Result<TempDirectories> make_temp_directories(const fs::path& installed,
                                              const InstallSteps& steps) {
  const std::string name = installed.filename().string();
  fs::path parent = installed.parent_path();
  TempDirectories made;
  StepOutcome outcome =
      steps.files.make_temp_directory(parent, "." + name + ".new-", made.extraction);
  if (permission_refused(outcome) && !steps.fallback_temp_parent.empty()) {
    parent = steps.fallback_temp_parent;
    made.beside_bundle = false;
    outcome = steps.files.make_temp_directory(parent, "tindrel-update.new-", made.extraction);
  }
  if (!outcome.ok()) return fail(outcome.text);
  const std::string backup_prefix =
      parent == installed.parent_path() ? "." + name + ".old-" : "tindrel-update.old-";
  outcome = steps.files.make_temp_directory(parent, backup_prefix, made.backup);
  if (!outcome.ok()) {
    (void)steps.files.remove_all(made.extraction);
    return fail(outcome.text);
  }
  return made;
}

enum class Placed { done, needs_privileges };

// The swap where the file system can; two renames where it cannot, moving the
// old bundle back when the second one fails.
Result<Placed> put_in_place(const fs::path& installed, const TempDirectories& temp,
                            const InstallSteps& steps, bool& backup_holds_bundle) {
  // From another file system every rename fails as a cross-device move, not for
  // permission; the refused temporary directory already said that it is one.
  if (!temp.beside_bundle) return Placed::needs_privileges;
  const fs::path kept = temp.backup / "current_app";
  StepOutcome swapped = steps.files.exchange(temp.extraction, installed);
  if (swapped.ok()) {
    // The old bundle is now at the extraction path; it goes with the backup.
    (void)steps.files.rename(temp.extraction, kept);
    return Placed::done;
  }
  if (permission_refused(swapped)) return Placed::needs_privileges;

  StepOutcome aside = steps.files.rename(installed, kept);
  if (permission_refused(aside)) return Placed::needs_privileges;
  if (!aside.ok()) return fail(aside.text);

  StepOutcome in = steps.files.rename(temp.extraction, installed);
  if (!in.ok()) {
    // Before anything is removed: the backup directory holds the only bundle.
    (void)steps.files.remove_all(installed);
    StepOutcome back = steps.files.rename(kept, installed);
    if (!back.ok()) {
      backup_holds_bundle = true;
      return fail(in.text + "; the previous bundle stays at " + kept.string() + ": " + back.text);
    }
    return fail(in.text);
  }
  return Placed::done;
}

}  // namespace

Result<void> install_bundle(std::string_view archive, const fs::path& installed,
                            const InstallSteps& steps) {
  Result<TempDirectories> temp = make_temp_directories(installed, steps);
  if (!temp) return temp.error();
  // Set only when the previous bundle could not be put back: never delete it.
  bool keep_backup = false;
  auto clean_up = [&] {
    (void)steps.files.remove_all(temp->extraction);
    if (!keep_backup) (void)steps.files.remove_all(temp->backup);
  };

  if (StepOutcome unpacked = steps.files.unpack(archive, temp->extraction); !unpacked.ok()) {
    clean_up();
    return fail(unpacked.text);
  }

  Result<Placed> placed = put_in_place(installed, *temp, steps, keep_backup);
  if (!placed) {
    clean_up();
    return placed.error();
  }
  if (*placed == Placed::needs_privileges) {
    Result<void> replaced = steps.replace_with_privileges
                                ? steps.replace_with_privileges(temp->extraction, installed)
                                : Result<void>(fail(std::string(privileged_failure)));
    if (!replaced) {
      clean_up();
      return fail(std::string(privileged_failure));
    }
  }

  (void)steps.files.touch(installed);
  clean_up();
  return Done{};
}

}  // namespace tindrel::update
