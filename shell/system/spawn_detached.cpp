#include "shell/system/spawn_detached.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "shell/system/child_environment.h"
#include "shell/system/os_error_text.h"

namespace tindrel::system {
namespace {

// The report descriptor in the grandchild; everything above it is closed.
constexpr int kReportFd = 3;

[[noreturn]] void write_errno_and_exit(int report_fd, int error_number) {
  while (::write(report_fd, &error_number, sizeof error_number) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// GTK and WebKit leave many descriptors without close-on-exec; none of them
// may reach the engine.
void close_from(int first) {
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0u, 0u) == 0) return;
#endif
  rlimit limit{};
  int last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                 ? static_cast<int>(limit.rlim_cur)
                 : 65536;
  for (int fd = first; fd < last; ++fd) ::close(fd);
}

// Runs in the grandchild, after fork of a multi-threaded process: only
// async-signal-safe calls from here to exec.
[[noreturn]] void become_program(int report_fd, const char* program, char* const* argv,
                                 char* const* envp) {
  if (report_fd != kReportFd) {
    if (::dup2(report_fd, kReportFd) < 0) write_errno_and_exit(report_fd, errno);
    report_fd = kReportFd;
  }
  ::fcntl(report_fd, F_SETFD, FD_CLOEXEC);

  int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd < 0) write_errno_and_exit(report_fd, errno);
  for (int stream = 0; stream <= 2; ++stream) {
    if (::dup2(null_fd, stream) < 0) write_errno_and_exit(report_fd, errno);
  }
  close_from(kReportFd + 1);

  // A worker thread's signal mask is no business of the engine.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  ::execve(program, argv, envp);
  write_errno_and_exit(report_fd, errno);
}

}  // namespace

tindrel::Result<void> spawn_detached(const std::filesystem::path& program,
                                     const std::vector<std::string>& arguments) {
  // Everything the children need is built before fork: they may not allocate.
  std::string program_text = program.string();
  std::vector<std::string> argv_text;
  argv_text.reserve(arguments.size() + 1);
  argv_text.push_back(program_text);
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : argv_text) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp = child_environment();

  // Exec closes the write end: no bytes means the program is running.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) < 0) return tindrel::fail(os_error_text(errno));

  // Double fork: the middle process starts the session and the program and
  // exits at once; we reap it here, the program is adopted by init. No
  // process-wide SIGCHLD handling, which would break GLib's child watches.
  pid_t middle = ::fork();
  if (middle < 0) {
    int error_number = errno;
    ::close(report[0]);
    ::close(report[1]);
    return tindrel::fail(os_error_text(error_number));
  }
  if (middle == 0) {
    ::close(report[0]);
    if (::setsid() < 0) write_errno_and_exit(report[1], errno);
    pid_t program_pid = ::fork();
    if (program_pid < 0) write_errno_and_exit(report[1], errno);
    if (program_pid == 0) become_program(report[1], program_text.c_str(), argv.data(), envp.data());
    ::_exit(0);
  }

  ::close(report[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }

  int error_number = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error_number, sizeof error_number);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error_number)) {
    return tindrel::fail(os_error_text(error_number));
  }
  return tindrel::Done{};
}

}  // namespace tindrel::system
