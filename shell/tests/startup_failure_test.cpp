// Start-up failures as the user meets them: real executables, each linked with
// a broken configuration, run without a display.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/config/semantic_version.h"

extern char** environ;

namespace {

// A status of -1 remains when the program could not be spawned, which no exit code can equal.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as empty text.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the program with a private HOME and no display, its streams in files.
Outcome run_program(const std::string& program) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tindrel-startup-XXXXXX").string();
  const std::filesystem::path home = mkdtemp(pattern.data());
  const auto out_path = home / "stdout";
  const auto err_path = home / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  const std::string home_variable = "HOME=" + home.string();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  char* envp[] = {const_cast<char*>(home_variable.c_str()), const_cast<char*>("PATH=/usr/bin:/bin"),
                  nullptr};
  pid_t child = 0;
  Outcome outcome;
  if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp) == 0) {
    int status = 0;
    waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = read_all(out_path);
  outcome.err = read_all(err_path);
  std::filesystem::remove_all(home);
  return outcome;
}

TEST(StartupFailure, an_unparsable_version_fails_the_context_with_status_101_and_one_line) {
  // The reason is taken from the parser itself, so this case fixes the text around it and not the
  // parser's wording.
  const std::string reason = tindrel::parse_semantic_version("not-a-version").error().text;
  Outcome outcome = run_program(BAD_VERSION_EXECUTABLE);
  EXPECT_EQ(outcome.status, 101);
  // The whole stream is compared, so one extra warning line from a library would fail the case
  // too.
  EXPECT_EQ(outcome.err,
            "The generated application context failed during creation: "
            "The configured version is unusable: " +
                reason + "\n");
  EXPECT_EQ(outcome.out, "");
}

TEST(StartupFailure, an_insecure_updater_endpoint_fails_the_build_with_status_101_and_one_line) {
  Outcome outcome = run_program(INSECURE_UPDATER_EXECUTABLE);
  EXPECT_EQ(outcome.status, 101);
  EXPECT_EQ(outcome.err,
            "Tindrel Desktop failed to start: The configured updater endpoint must use a secure "
            "protocol like "
            "`https`.\n");
  EXPECT_EQ(outcome.out, "");
}

TEST(StartupFailure, an_empty_update_endpoint_list_does_not_stop_the_start) {
  // Without a display the start goes no further than the window; the updater was set up by then.
  Outcome outcome = run_program(NO_ENDPOINTS_EXECUTABLE);
  EXPECT_EQ(outcome.status, 101);
  EXPECT_EQ(outcome.err,
            "Tindrel Desktop failed to start: no display to show the window on: neither DISPLAY "
            "nor WAYLAND_DISPLAY is set\n");
}

}  // namespace
