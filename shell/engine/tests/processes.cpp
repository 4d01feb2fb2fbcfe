/*
 * Starts a program with fork and execve and stops it again by signal, polling until it has gone.
 * All strings and pointer arrays are built before the fork, so the child only rearranges
 * descriptors and execs. stop_process relies on gone both to notice the exit and to reap a child.
 */
#include "shell/engine/tests/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "shell/engine/tests/test_support.h"

extern char** environ;

namespace tindrel::engine::testing {

pid_t start_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& extra,
                    const std::filesystem::path& output) {
  std::vector<std::string> environment;
  // Inherited entries that extra redefines are left out, so a name does not appear twice with two
  // values.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    if (!extra.contains(text.substr(0, text.find('=')))) environment.push_back(text);
  }
  for (const auto& [name, value] : extra) environment.push_back(name + "=" + value);
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());

  // These arrays point into the strings above, which must not grow or move from here until execve.
  // Both end in a null pointer, as execve requires.
  std::vector<char*> argv, envp;
  for (auto& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);
  for (auto& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);

  // The descriptor itself closes on exec, while the dup2 copies on 1 and 2 stay open in the
  // program.
  int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out < 0) throw std::runtime_error("cannot open " + output.string());
  pid_t pid = ::fork();
  if (pid == 0) {
    int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out);
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

// Waiting without blocking also reaps our own child. If it was reaped earlier, waitpid fails and
// kill reports ESRCH, so asking again still gives true.
static bool gone(pid_t pid) {
  int status;
  pid_t reaped = ::waitpid(pid, &status, WNOHANG);
  if (reaped == pid) return true;
  if (::kill(pid, 0) < 0 && errno == ESRCH) return true;
  // Not our child, exited, and waiting for a parent that does not reap.
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The state letter follows the command name in parentheses, as in "123 (node) Z 1", where Z
  // marks a zombie. An empty text means the entry could not be read.
  return stat.empty() || stat.find(") Z ") != std::string::npos;
}

void stop_process(pid_t pid) {
  // To kill, zero or a negative number means a group or many processes, not one.
  if (pid <= 0 || gone(pid)) return;
  ::kill(pid, SIGTERM);
  if (wait_for([pid] { return gone(pid); }, std::chrono::seconds(10))) return;
  ::kill(pid, SIGKILL);
  wait_for([pid] { return gone(pid); }, std::chrono::seconds(10));
}

}  // namespace tindrel::engine::testing
