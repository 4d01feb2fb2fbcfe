/*
 * Works on path texts with "/" as the separator. normalize_path is the core: it splits the text
 * with parts_of, folds "." and "..", and rebuilds it; join_paths and resolve_paths first put their
 * parts together and then pass the result through it. path_basename and path_dirname strip
 * trailing slashes before they look for the last one, and path_extname builds on path_basename.
 */
#include "shell/commands/facilities/path_text.h"

namespace tindrel::commands {
namespace {

std::vector<std::string_view> parts_of(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    // Empty pieces from leading, trailing or doubled slashes are skipped: "/a//b/" yields "a" and
    // "b". The views point into `path` and must not outlive its text.
    if (end > start) parts.push_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  return path;
}

}  // namespace

bool path_is_absolute(std::string_view path) { return path.starts_with('/'); }

std::string normalize_path(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = path_is_absolute(path);
  const bool trailing = path.ends_with('/');
  std::vector<std::string_view> kept;
  for (std::string_view part : parts_of(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // ".." removes the last real part. With none left it is dropped from an absolute path, as
      // "/" has no parent, and kept in a relative one: "/../b" gives "/b", "a/../../b" gives
      // "../b".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(part);
      }
      continue;
    }
    kept.push_back(part);
  }
  std::string normal = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) normal += '/';
    normal += kept[i];
  }
  // "a/.." leaves nothing and becomes "."; the next step then turns "a/../" into "./".
  if (normal.empty()) normal = ".";
  if (trailing && !normal.ends_with('/')) normal += '/';
  return normal;
}

std::string join_paths(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return normalize_path(joined);
}

std::string resolve_paths(const std::vector<std::string>& parts,
                          std::string_view current_directory) {
  std::string resolved;
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (part->empty()) continue;
    resolved = resolved.empty() ? *part : *part + "/" + resolved;
    // Parts to the left of an absolute one have no effect: "a", "/b", "c" resolve to "/b/c".
    if (path_is_absolute(*part)) break;
  }
  // With no usable part `resolved` is "", and the result is the current directory, as the slash
  // added here is removed again below.
  if (!path_is_absolute(resolved)) resolved = std::string(current_directory) + "/" + resolved;
  std::string normal = normalize_path(resolved);
  if (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
  return normal;
}

std::string path_basename(std::string_view path, std::optional<std::string_view> suffix) {
  path = without_trailing_slashes(path);
  if (path == "/") return "";
  const std::size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The suffix must be shorter than the name: "a.txt" less ".txt" is "a", but ".txt" stays ".txt".
  if (suffix && !suffix->empty() && base.size() > suffix->size() && base.ends_with(*suffix)) {
    base.remove_suffix(suffix->size());
  }
  return std::string(base);
}

std::string path_dirname(std::string_view path) {
  if (path.empty()) return ".";
  path = without_trailing_slashes(path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  std::string_view directory = without_trailing_slashes(path.substr(0, slash));
  if (directory.empty()) return "/";
  return std::string(directory);
}

std::string path_extname(std::string_view path) {
  const std::string base = path_basename(path, std::nullopt);
  const std::size_t dot = base.rfind('.');
  // A sole leading dot, as in ".profile", starts no extension. ".." needs its own test because its
  // last dot is at index 1.
  if (dot == std::string::npos || dot == 0 || base == "..") return "";
  return base.substr(dot);
}

}  // namespace tindrel::commands
