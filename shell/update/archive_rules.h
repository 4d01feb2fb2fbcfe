#pragma once

// Which entries of an update archive may be unpacked, and where: the first
// path component is dropped, and nothing may reach outside the bundle.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "shell/base/result.h"

namespace tindrel::update {

enum class EntryKind { directory, file, symbolic_link, hard_link, other };

struct ArchiveEntry {
  std::string path;
  EntryKind kind = EntryKind::file;
  std::string link_target = {};  // for links: where the link points, as the archive records it
};

// Tracks the entries seen so far, for hard links and symbolic-link parents.
class EntryRules {
 public:
  // The path inside the bundle, "" for the top directory itself; or why the
  // entry is refused.
  Result<std::string> admit(const ArchiveEntry& entry);

  // A hard link's target inside the bundle, checked by admit already.
  std::string hard_link_target(const ArchiveEntry& entry) const;

 private:
  std::set<std::string> files_;
  std::set<std::string> links_;
};

}  // namespace tindrel::update
