#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <string.h>
#include <unistd.h>

#include <system_error>

#include "shell/platform/platform.h"
#include "shell/system/child_environment.h"

namespace tindrel::platform {

Result<std::filesystem::path> executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("Could not determine the executable's path: " + error.message());
  return path;
}

}  // namespace tindrel::platform

#include <sys/auxv.h>
#include <sys/wait.h>

namespace tindrel::platform {
namespace {

struct SpawnWay {
  bool search_path = false;  // the program is a name to look up on PATH
  bool own_session = false;
  bool quiet = false;  // the standard streams on /dev/null instead of ours
};

// Builds argv, spawns with the descriptors above the standard streams closed
// and a clean signal mask (the caller may be a worker thread that blocks some).
Result<int> spawn_closed(const char* what, const std::string& program,
                         const std::vector<std::string>& words, SpawnWay way) {
  std::vector<std::string> owned = words;
  std::vector<char*> argv;
  for (auto& word : owned) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // GTK and WebKit leave descriptors open without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (way.quiet) {
    for (int stream = 0; stream <= 2; ++stream) {
      posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_RDWR, 0);
    }
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGMASK;
  if (way.own_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attributes, flags);
  pid_t child = 0;
  std::vector<char*> envp = system::child_environment();
  const int status =
      way.search_path
          ? posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data())
          : posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (status != 0) return fail(std::string("Could not start ") + what + ": " + strerror(status));
  return static_cast<int>(child);
}

}  // namespace

Result<std::filesystem::path> launch_executable_path() {
  const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (started == nullptr || *started == '\0') return executable_path();
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(started, error);
  if (!error) path = std::filesystem::canonical(path, error);
  // Gone from where it was started: the running file is all there is.
  if (error) return executable_path();
  return path;
}

Result<void> start_replacement(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  Result<int> started =
      spawn_closed(program.c_str(), program.string(), words, SpawnWay{.own_session = true});
  if (!started) return started.error();
  return Done{};
}

Result<int> start_elevated(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments) {
  std::vector<std::string> words{"pkexec", program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // Its refusals ("Request dismissed") are not for our standard error, which
  // carries one line per failed update.
  return spawn_closed("pkexec", "pkexec", words, SpawnWay{.search_path = true, .quiet = true});
}

Result<int> wait_for_exit(int process) {
  int status = 0;
  while (waitpid(process, &status, 0) < 0) {
    if (errno != EINTR) return fail(std::string("Could not wait for process: ") + strerror(errno));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return fail("The process ended by signal " + std::to_string(WTERMSIG(status)) + ".");
}

}  // namespace tindrel::platform
