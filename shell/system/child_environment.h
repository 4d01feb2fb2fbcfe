#pragma once

#include <string>
#include <vector>

namespace tindrel::system {

// Settings this process gives itself through its environment, for libraries
// that read nothing else. They are this process's own: what it starts gets
// the environment it was started with.

// Sets `name` unless the environment already has it (the user's choice
// stands). Call before any thread starts: setenv races with getenv.
void set_for_this_process(const char* name, const char* value);

// The names set_for_this_process added.
const std::vector<std::string>& names_kept_from_children();

// The process environment without those names, null-terminated, for execve
// or posix_spawn. The pointers are into the environment itself.
std::vector<char*> child_environment();

}  // namespace tindrel::system
