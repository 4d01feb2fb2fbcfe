/*
 * Remembers which variables this process added to its own environment and leaves them out of the
 * list built for child programs.
 */
#include "shell/system/child_environment.h"

#include <stdlib.h>

#include <algorithm>
#include <string_view>

extern char** environ;

namespace tindrel::system {
namespace {

std::vector<std::string>& added_names() {
  static std::vector<std::string> names;
  return names;
}

bool is_added(std::string_view entry) {
  const auto& names = added_names();
  return std::any_of(names.begin(), names.end(), [entry](const std::string& name) {
    // With "FOO" added, "FOOBAR=1" stays because its character at index 3 is 'B', not '='.
    return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
  });
}

}  // namespace

void set_for_this_process(const char* name, const char* value) {
  // setenv without overwrite also reports success for an existing name, which would then be
  // recorded as added.
  if (::getenv(name) != nullptr) return;
  if (::setenv(name, value, 0) != 0) return;
  added_names().emplace_back(name);
}

const std::vector<std::string>& names_kept_from_children() { return added_names(); }

std::vector<char*> child_environment() {
  std::vector<char*> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (!is_added(*entry)) entries.push_back(*entry);
  }
  entries.push_back(nullptr);
  return entries;
}

}  // namespace tindrel::system
