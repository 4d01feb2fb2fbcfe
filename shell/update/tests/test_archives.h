#pragma once

// Small gzip+tar archives written in memory, including the hostile entries a
// tar command would not write.

#include <filesystem>
#include <string>
#include <vector>

namespace tindrel::update::testing {

struct Entry {
  enum Kind { directory, file, symlink, hardlink, fifo, device } kind = file;
  std::string path;
  std::string content;  // a file's bytes, a link's target
  int mode = 0644;
};

std::string make_archive(const std::vector<Entry>& entries);

// A bundle-shaped tree: Contents/MacOS/tindrel-desktop (executable), Info.plist, a resource
// and a link, under a top directory named `top`, with `marker` in every file.
std::vector<Entry> bundle_entries(const std::string& top, const std::string& marker);

// Adds a file of `size` incompressible bytes, so that a cut archive is cut in a file's data.
std::vector<Entry> with_payload(std::vector<Entry> entries, const std::string& top,
                                std::size_t size);

// The tree below `root` as "path kind content" lines, sorted; what a test compares.
std::string describe_tree(const std::filesystem::path& root);

}  // namespace tindrel::update::testing
