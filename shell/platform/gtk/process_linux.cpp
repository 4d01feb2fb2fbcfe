#include <errno.h>
#include <spawn.h>
#include <string.h>
#include <unistd.h>

#include <system_error>

#include "shell/platform/platform.h"

extern char** environ;

namespace tindrel::platform {

Result<std::filesystem::path> executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("Could not determine the executable's path: " + error.message());
  return path;
}

Result<void> start_detached(const std::filesystem::path& program,
                            const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  words.push_back(program.string());
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own session: the new process must not go down with this one's.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  const int status = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (status != 0) return fail("Could not start " + program.string() + ": " + strerror(status));
  return Done{};
}

}  // namespace tindrel::platform
