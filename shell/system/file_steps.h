#pragma once

// The file-system calls an installation is made of, behind one record so that
// a test can make any one of them fail and watch what the installer does next.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tindrel::system {

// errno of the failed call (0 on success) and the text to show for it.
struct StepOutcome {
  int error = 0;
  std::string text;
  bool ok() const { return error == 0; }
};

struct FileSteps {
  // A new, empty directory in `parent` whose name starts with `prefix`; `made`
  // receives its path.
  std::function<StepOutcome(const std::filesystem::path& parent, std::string_view prefix,
                            std::filesystem::path& made)>
      make_temp_directory;
  std::function<StepOutcome(const std::filesystem::path& from, const std::filesystem::path& to)>
      rename;
  // Swaps two paths in one step; EINVAL or ENOSYS where the file system cannot.
  std::function<StepOutcome(const std::filesystem::path& a, const std::filesystem::path& b)>
      exchange;
  // The path and everything below it; a path that does not exist is no failure.
  std::function<StepOutcome(const std::filesystem::path& path)> remove_all;
  // The archive's entries into an existing directory.
  std::function<StepOutcome(std::string_view archive, const std::filesystem::path& into)> unpack;
  // Bumps the modification time.
  std::function<StepOutcome(const std::filesystem::path& path)> touch;
};

// The real calls, with the given unpacker (the archive format is not this folder's business).
FileSteps system_file_steps(
    std::function<StepOutcome(std::string_view archive, const std::filesystem::path& into)> unpack);

}  // namespace tindrel::system
