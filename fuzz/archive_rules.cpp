// Which entries of an update archive are unpacked. The input is a list of
// entries, one a line: a kind letter (d, f, l, h or o), a path, and for links
// a tab and the target. The admitted ones are laid out in a model of the
// bundle, in which no entry may land outside and no link may point outside.
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "shell/update/archive_rules.h"

using namespace tindrel;

namespace {

using Parts = std::vector<std::string>;

Parts split(std::string_view path) {
  Parts parts;
  for (std::string_view part : fuzz::fields(path, '/', path.size() + 1)) {
    if (!part.empty() && part != ".") parts.emplace_back(part);
  }
  return parts;
}

std::string join(const Parts& parts) {
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

// What has been admitted so far: each path inside the bundle and, for links, the target.
struct Bundle {
  std::map<std::string, std::string> links;

  // Walks `parts` from the bundle's top as the file system would, following
  // links; false when the walk leaves the bundle. A walk that loops is the
  // system's error, not an escape.
  bool stays_inside(Parts parts, int hops = 0) const {
    if (hops > 40) return true;
    Parts at;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (parts[i] == "..") {
        if (at.empty()) return false;
        at.pop_back();
        continue;
      }
      at.push_back(parts[i]);
      auto link = links.find(join(at));
      if (link == links.end()) continue;
      if (link->second.starts_with('/')) return false;
      Parts through(at.begin(), at.end() - 1);
      for (std::string& part : split(link->second)) through.push_back(std::move(part));
      through.insert(through.end(), parts.begin() + i + 1, parts.end());
      return stays_inside(std::move(through), hops + 1);
    }
    return true;
  }
};

update::EntryKind kind_of(char letter) {
  switch (letter) {
    case 'd':
      return update::EntryKind::directory;
    case 'f':
      return update::EntryKind::file;
    case 'l':
      return update::EntryKind::symbolic_link;
    case 'h':
      return update::EntryKind::hard_link;
    default:
      return update::EntryKind::other;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  update::EntryRules rules;
  Bundle bundle;
  while (!text.empty()) {
    std::string_view line = fuzz::fields(text, '\n', 2)[0];
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    if (line.empty()) continue;
    std::vector<std::string_view> parts = fuzz::fields(line.substr(1), '\t', 2);
    update::ArchiveEntry entry{std::string(parts[0]), kind_of(line[0]), std::string(parts[1])};

    Result<std::string> admitted = rules.admit(entry);
    if (!admitted) continue;
    Parts inside = split(*admitted);
    fuzz::require(!admitted->starts_with('/') && join(inside) == *admitted,
                  "an admitted path is relative and plain");
    Parts parent(inside.begin(), inside.end() - (inside.empty() ? 0 : 1));
    fuzz::require(bundle.stays_inside(parent), "an entry lands inside the bundle");
    if (entry.kind == update::EntryKind::symbolic_link) {
      bundle.links[*admitted] = entry.link_target;
    } else {
      bundle.links.erase(*admitted);
    }
    if (entry.kind == update::EntryKind::hard_link) {
      fuzz::require(bundle.stays_inside(split(rules.hard_link_target(entry))),
                    "a hard link's target is inside the bundle");
    }
    for (const auto& [path, target] : bundle.links) {
      fuzz::require(bundle.stays_inside(split(path)), "every link points inside the bundle");
    }
  }
  return 0;
}
