#pragma once

// The files under the interface roots, keyed as the shell looks them up.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "shell/base/result.h"

namespace tindrel::embed {

struct SourceFile {
  // Path below its root with "/" separators, beginning with "/".
  std::string key;
  std::filesystem::path path;
};

// Every regular file under the roots, ordered by key. Later roots add files;
// a key found under two roots is a failure, as is a root that is no directory.
Result<std::vector<SourceFile>> collect_source_files(std::span<const std::filesystem::path> roots);

// The whole file.
Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace tindrel::embed
