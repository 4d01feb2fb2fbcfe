/*
 * Launches a runtime through start_engine and checks what reaches it: arguments, descriptors,
 * session, parent, directory and environment. The recording runtime writes these to a file, which
 * parse_record turns back into values to compare. The tests also ask the kernel whether any child
 * process is left, since a detached engine must not become ours to reap. A table of broken bundles
 * pins down the error texts.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "shell/engine/start_engine.h"
#include "shell/engine/tests/test_support.h"

namespace tindrel::engine {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;

const std::string kVersion = "0.1.0-build.7+569be990e358";

AppHandle app_with_resources(const fs::path& resources) {
  AppHandle app;
  app.version = kVersion;
  app.resource_directory = [resources]() -> Result<fs::path> { return resources; };
  return app;
}

// With WNOHANG, waitpid gives 0 for a child still running, a pid for one that has ended, and -1
// with ECHILD only when there is none. A child that has ended is reaped by the question itself, so
// a second call may answer differently.
bool has_children() {
  errno = 0;
  return !(::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD);
}

struct Record {
  std::vector<std::string> args;
  std::map<int, std::string> fds;
  std::map<std::string, std::string> values;
};

// Splits each line at its first space, so values may contain spaces. For "fd 0 /dev/null" the key
// is "fd" and the rest "0 /dev/null", which is split once more into descriptor 0 and its target. A
// line without a space becomes a key with an empty value.
Record parse_record(const std::string& text) {
  Record record;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    auto space = line.find(' ');
    std::string key = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "arg") {
      record.args.push_back(rest);
    } else if (key == "fd") {
      auto gap = rest.find(' ');
      record.fds[std::stoi(rest.substr(0, gap))] = rest.substr(gap + 1);
    } else {
      record.values[key] = rest;
    }
  }
  return record;
}

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    resources = home.path() / "Resources";
    fs::create_directories(resources / "desktop-runtime");
  }
  // Left to each test, since SetUp creates only the directory; a second call in one test would
  // fail because the link exists.
  void install_runtime(const fs::path& target) {
    fs::create_symlink(target, resources / "desktop-runtime" / "node");
  }

  TempHome home;
  fs::path resources;
  fs::path record_path = home.path() / "runtime-record";
  testing::ScopedVariable record_variable{"FAKE_RUNTIME_RECORD", record_path.string()};
  testing::ScopedVariable marker{"FAKE_RUNTIME_MARKER", "inherited-from-the-app"};
};

TEST_F(Launcher, StartsTheRuntimeDetachedWithExactlyItsArguments) {
  install_runtime(FAKE_RUNTIME);
  // Descriptors without close-on-exec, as GTK and WebKit leave them.
  int leaky_file = ::open("/dev/null", O_RDONLY);
  int leaky_pipe[2];
  ASSERT_EQ(::pipe(leaky_pipe), 0);
  int leaky_socket = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(leaky_file, 0);
  ASSERT_GE(leaky_socket, 0);

  auto started = start_engine(app_with_resources(resources));
  ASSERT_TRUE(started) << started.error().text;
  EXPECT_FALSE(has_children()) << "the launcher left a child of ours behind";

  // start_engine returns without waiting for the runtime to finish. The record is written under
  // another name and then renamed, so once it exists it is complete.
  ASSERT_TRUE(testing::wait_for([&] { return fs::exists(record_path); }));
  Record record = parse_record(testing::read_file(record_path));
  const fs::path runtime_directory = resources / "desktop-runtime";
  EXPECT_EQ(record.args,
            (std::vector<std::string>{(runtime_directory / "node").string(),
                                      (runtime_directory / "engine/dist/index.js").string(),
                                      "--release-version", kVersion}));
  // The whole map is compared, so any of the four descriptors opened above would appear as an
  // extra entry if it reached the runtime.
  EXPECT_EQ(record.fds,
            (std::map<int, std::string>{{0, "/dev/null"}, {1, "/dev/null"}, {2, "/dev/null"}}));
  // A session and a parent other than ours show that the runtime was detached, not merely started
  // in the background.
  EXPECT_NE(record.values["sid"], std::to_string(::getsid(0)));
  EXPECT_NE(record.values["ppid"], std::to_string(::getpid()));
  EXPECT_EQ(record.values["marker"], "inherited-from-the-app");
  EXPECT_EQ(record.values["cwd"], fs::current_path().string());

  // Once the runtime has gone, nothing of it is ours to reap.
  const fs::path process = "/proc/" + record.values["pid"];
  EXPECT_TRUE(testing::wait_for([&] {
    std::string stat = testing::read_file(process / "stat");
    // The state follows the name in parentheses, as in "812 (node) Z 1". A zombie counts as gone,
    // because reaping it falls to the process that adopted it; an empty text means the entry has
    // vanished.
    return stat.empty() || stat.find(") Z ") != std::string::npos;
  }));
  EXPECT_FALSE(has_children());

  ::close(leaky_file);
  ::close(leaky_pipe[0]);
  ::close(leaky_pipe[1]);
  ::close(leaky_socket);
}

TEST_F(Launcher, SucceedsWhenTheRuntimeStartsButTheScriptIsMissing) {
  auto node = testing::find_node();
  if (!node) GTEST_SKIP() << "no node on PATH";
  install_runtime(*node);
  ASSERT_FALSE(fs::exists(resources / "desktop-runtime/engine/dist/index.js"));
  auto started = start_engine(app_with_resources(resources));
  // Success means only that the runtime could be executed. Node finds the script missing by itself
  // afterwards, and that is not reported here.
  EXPECT_TRUE(started) << started.error().text;
  EXPECT_FALSE(has_children());
}

struct FailureCase {
  const char* name;
  std::function<void(const fs::path& resources)> prepare;
  // Takes the directory as an argument because the table is built apart from the fixture's path,
  // which is bound in the loop below.
  std::function<Result<fs::path>(const fs::path& resources)> resource_directory;
  std::string expected;
};

TEST_F(Launcher, ReportsWhyTheEngineCouldNotStart) {
  auto as_is = [](const fs::path& resources) -> Result<fs::path> { return resources; };
  const FailureCase cases[] = {
      {"no runtime in the bundle", [](const fs::path&) {}, as_is,
       "Tindrel Engine did not start: No such file or directory"},
      {"runtime not executable",
       [](const fs::path& resources) {
         testing::write_file(resources / "desktop-runtime/node", "#!/bin/sh\n");
         // Without an execute bit the file is found but cannot be run, which gives a different
         // error from a missing one.
         fs::permissions(resources / "desktop-runtime/node",
                         fs::perms::owner_read | fs::perms::owner_write);
       },
       as_is, "Tindrel Engine did not start: Permission denied"},
      {"resource directory absent", [](const fs::path&) {},
       [](const fs::path& resources) -> Result<fs::path> { return resources / "not-there"; },
       "Tindrel Engine did not start: No such file or directory"},
      {"resource directory unknown", [](const fs::path&) {},
       [](const fs::path&) -> Result<fs::path> {
         return fail("cannot find the executable's path");
       },
       "Could not find Desktop resources: cannot find the executable's path"},
  };
  for (const auto& c : cases) {
    // Each case begins with an empty runtime directory, so the file left by the "not executable"
    // case cannot change the result of the next.
    fs::remove_all(resources);
    fs::create_directories(resources / "desktop-runtime");
    c.prepare(resources);
    AppHandle app;
    app.version = kVersion;
    app.resource_directory = [&c, dir = resources] { return c.resource_directory(dir); };
    auto started = start_engine(app);
    ASSERT_FALSE(started) << c.name;
    EXPECT_EQ(started.error().text, c.expected) << c.name;
    EXPECT_FALSE(has_children()) << c.name;
  }
}

}  // namespace
}  // namespace tindrel::engine
