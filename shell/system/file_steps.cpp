/*
 * Implements the steps of an installation with system calls and gathers them into one FileSteps
 * record. Each step reports through StepOutcome, with the error number beside a readable line.
 */
#include "shell/system/file_steps.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "shell/system/os_error_text.h"

namespace tindrel::system {
namespace {

namespace fs = std::filesystem;

StepOutcome failed(int error, std::string_view what) {
  return StepOutcome{error, std::string(what) + ": " + os_error_text(error)};
}

StepOutcome make_temp_directory(const fs::path& parent, std::string_view prefix, fs::path& made) {
  // mkdtemp overwrites the six X characters in place, so this string holds the real path
  // afterwards.
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return failed(errno, "Could not create a temporary directory in " + parent.string());
  }
  // mkdtemp makes it 0700; the extraction directory becomes the bundle itself.
  ::chmod(pattern.c_str(), 0755);
  made = pattern;
  return {};
}

StepOutcome rename_path(const fs::path& from, const fs::path& to) {
  // An existing file or empty directory at `to` is replaced; a directory with entries makes the
  // call fail, as does a move between file systems.
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return failed(errno, "Could not move " + from.string() + " to " + to.string());
  }
  return {};
}

StepOutcome exchange_paths(const fs::path& a, const fs::path& b) {
#ifdef RENAME_EXCHANGE
  // Both paths must exist, and neither name is missing at any moment.
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) {
    return failed(errno, "Could not swap " + a.string() + " with " + b.string());
  }
  return {};
#else
  return failed(ENOSYS, "Could not swap " + a.string() + " with " + b.string());
#endif
}

StepOutcome remove_path(const fs::path& path) {
  std::error_code error;
  fs::remove_all(path, error);
  if (error)
    return StepOutcome{error.value(),
                       "Could not remove " + path.string() + ": " + os_error_text(error.value())};
  return {};
}

StepOutcome touch_path(const fs::path& path) {
  // A null time pointer sets access and modification time to now.
  if (::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) != 0) {
    return failed(errno, "Could not touch " + path.string());
  }
  return {};
}

}  // namespace

FileSteps system_file_steps(
    std::function<StepOutcome(std::string_view archive, const std::filesystem::path& into)>
        unpack) {
  // The order must match the fields of FileSteps: rename_path and exchange_paths have the same
  // signature, so swapping them would still compile.
  return FileSteps{make_temp_directory, rename_path,       exchange_paths,
                   remove_path,         std::move(unpack), touch_path};
}

}  // namespace tindrel::system
