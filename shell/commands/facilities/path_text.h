#pragma once

// Path texts the way the page's own path helpers treat them: "/" separates,
// and nothing touches the file system.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tindrel::commands {

// "." and ".." resolved, repeated separators folded, a trailing "/" kept;
// "" becomes ".".
std::string normalize_path(std::string_view path);
// The parts joined by "/" and normalised; no parts (or only empty ones) give ".".
std::string join_paths(const std::vector<std::string>& parts);
// From right to left until a part is absolute, on top of `current_directory`.
std::string resolve_paths(const std::vector<std::string>& parts,
                          std::string_view current_directory);
// The last part, trailing separators ignored, less `suffix` when it ends with it.
std::string path_basename(std::string_view path, std::optional<std::string_view> suffix);
std::string path_dirname(std::string_view path);
// From the last "." of the last part, unless that part begins with its only ".".
std::string path_extname(std::string_view path);
bool path_is_absolute(std::string_view path);

}  // namespace tindrel::commands
