/*
 * Walks the root directories and gathers their regular files under keys relative to each root,
 * then hands them out in key order; a separate helper reads one file whole. File system errors are
 * turned into failed results.
 */
#include "tools/embed/source_files.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace tindrel::embed {

Result<std::vector<SourceFile>> collect_source_files(std::span<const std::filesystem::path> roots) {
  namespace fs = std::filesystem;
  // The map does two jobs: it sorts by key and exposes a key that is already taken.
  std::map<std::string, SourceFile> by_key;
  for (const fs::path& root : roots) {
    std::error_code error;
    if (!fs::is_directory(root, error)) {
      return fail("Interface build output " + root.string() + " is not a directory.");
    }
    fs::recursive_directory_iterator it(root, error), end;
    for (; !error && it != end; it.increment(error)) {
      if (!it->is_regular_file(error)) continue;
      // With root "a", the file "a/sub/x.js" gets the key "/sub/x.js"; the root's own name is left
      // out, which is why two roots can clash.
      std::string key = "/" + fs::relative(it->path(), root, error).generic_string();
      SourceFile file{key, it->path()};
      auto [place, added] = by_key.emplace(key, file);
      if (!added) {
        return fail("Key " + key + " is both " + place->second.path.string() + " and " +
                    it->path().string() + ".");
      }
    }
    if (error) return fail("Could not list " + root.string() + ": " + error.message());
  }
  std::vector<SourceFile> files;
  for (auto& [key, file] : by_key) files.push_back(std::move(file));
  return files;
}

Result<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  // Tests the input stream, not `bytes`: copying an empty file sets the fail bit on the output
  // stream alone, so it still yields an empty string.
  if (!in) return fail("Could not read " + path.string() + ".");
  return bytes.str();
}

}  // namespace tindrel::embed
