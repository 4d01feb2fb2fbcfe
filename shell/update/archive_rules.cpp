/*
 * Decides entry by entry whether an archive member may be unpacked, and under which path. admit
 * drops the first component, refuses absolute paths and "..", and compares the entry with the
 * files and links admitted earlier. One EntryRules object therefore has to see the entries of a
 * single archive in their order. Everything is judged from the text of the paths; the file system
 * is not consulted.
 */
#include "shell/update/archive_rules.h"

#include <vector>

namespace tindrel::update {
namespace {

// Empty parts and "." vanish, so "a//b/./c/" gives a, b, c. A ".." is kept, because the callers
// have to see it.
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

std::string joined(const std::vector<std::string>& parts, std::size_t from = 0) {
  std::string path;
  for (std::size_t i = from; i < parts.size(); ++i) path += (path.empty() ? "" : "/") + parts[i];
  return path;
}

// Even a harmless-looking "a/../b" counts as climbing; nothing is normalised.
bool climbs(const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    if (part == "..") return true;
  }
  return false;
}

// Path components with the archive's top directory dropped.
Result<std::vector<std::string>> inside_bundle(std::string_view path) {
  if (path.starts_with('/')) {
    return fail("The update archive has an entry with an absolute path: " + std::string(path));
  }
  std::vector<std::string> parts = components(path);
  if (climbs(parts)) {
    return fail("The update archive has an entry that leaves its directory: " + std::string(path));
  }
  // "App/Contents/x" becomes Contents/x, and the top directory itself becomes an empty list.
  if (!parts.empty()) parts.erase(parts.begin());
  return parts;
}

// Resolves a relative link target against the link's directory; false when it
// would leave the bundle. Every ".." comes before the first name: a ".." after
// a name that is itself a link would climb from wherever that link points.
bool stays_inside(const std::vector<std::string>& link, std::string_view target) {
  // Starts from the link's directory, so the link must have at least one component. For the link
  // Contents/A/cur, the target "../B/x" drops A and arrives at Contents/B/x, while "../../../x"
  // runs out of components at the third ".." and is refused.
  std::vector<std::string> at(link.begin(), link.end() - 1);
  bool named = false;
  for (const std::string& part : components(target)) {
    if (part == "..") {
      if (at.empty() || named) return false;
      at.pop_back();
    } else {
      named = true;
      at.push_back(part);
    }
  }
  return true;
}

}  // namespace

Result<std::string> EntryRules::admit(const ArchiveEntry& entry) {
  Result<std::vector<std::string>> parts = inside_bundle(entry.path);
  if (!parts) return parts.error();
  const std::string path = joined(*parts);

  // Writing below an earlier symbolic link would write wherever it points.
  for (std::size_t length = 1; length < parts->size(); ++length) {
    // For a/b/c this looks up a and a/b; the full path is not a parent and is left out.
    std::vector<std::string> prefix(parts->begin(), parts->begin() + length);
    if (links_.contains(joined(prefix))) {
      return fail("The update archive has an entry below a symbolic link: " + entry.path);
    }
  }

  switch (entry.kind) {
    case EntryKind::directory:
      break;
    case EntryKind::file:
      files_.insert(path);
      break;
    case EntryKind::symbolic_link:
      // The empty test has to come first, since stays_inside takes the last component off the
      // link's path.
      if (parts->empty() || entry.link_target.empty() || entry.link_target.starts_with('/') ||
          !stays_inside(*parts, entry.link_target)) {
        return fail("The update archive has a symbolic link that leaves the bundle: " + entry.path +
                    " -> " + entry.link_target);
      }
      links_.insert(path);
      break;
    case EntryKind::hard_link:
      // Gives an absolute or climbing target its own error text; hard_link_target would turn both
      // into an empty path.
      if (Result<std::vector<std::string>> target = inside_bundle(entry.link_target); !target) {
        return target.error();
      }
      // files_ holds paths admitted as plain files. A hard link's own path is not added, so a
      // later hard link has to name the file itself.
      if (!files_.contains(hard_link_target(entry))) {
        return fail("The update archive has a hard link to something other than an earlier file: " +
                    entry.path + " -> " + entry.link_target);
      }
      break;
    case EntryKind::other:
      return fail("The update archive has an entry that is not a file, directory or link: " +
                  entry.path);
  }
  // An empty path means the entry had at most one component, such as "App", and so stands for the
  // bundle's own directory.
  if (path.empty() && entry.kind != EntryKind::directory) {
    return fail("The update archive has a top entry that is not a directory: " + entry.path);
  }
  // A file may not take the place of an earlier link either.
  if (entry.kind != EntryKind::symbolic_link) links_.erase(path);
  return path;
}

// Uses the same stripping as admit, so the result can be compared with the paths in files_. An
// unusable target gives an empty string.
std::string EntryRules::hard_link_target(const ArchiveEntry& entry) const {
  Result<std::vector<std::string>> parts = inside_bundle(entry.link_target);
  if (!parts || parts->empty()) return {};
  return joined(*parts);
}

}  // namespace tindrel::update
