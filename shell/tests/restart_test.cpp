#include "shell/restart.h"
#include <filesystem>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "shell/platform/platform.h"

namespace tindrel {
namespace {

namespace fs = std::filesystem;

// One recorded call of the start step.
struct Started {
  fs::path program;
  std::vector<std::string> arguments;
};

// A bundle on disk whose Info.plist names "Tindrel Test" as its executable,
// beside the one that runs.
class RestartFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tindrel-restart-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    macos_ = root_ / "Tindrel Test.app" / "Contents" / "MacOS";
    fs::create_directories(macos_);
    std::ofstream(macos_.parent_path() / "Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleExecutable</key><string>Tindrel Test</string></dict></plist>
)";
    std::ofstream(macos_ / "Tindrel Test") << "#!/bin/sh\n";
    std::ofstream(macos_ / "tindrel-desktop-old") << "#!/bin/sh\n";
    std::ofstream(root_ / "loose-executable") << "#!/bin/sh\n";
  }
  void TearDown() override { fs::remove_all(root_); }

  // Restarts as if `running` were this process; records instead of starting.
  void restart_as(Result<fs::path> running, Result<void> start_result = Done{}) {
    // The three steps are, in order, finding the running executable, starting the successor and
    // exiting. The exit step merely records its status and returns, unlike a real exit, so the
    // assertions after the call are reached.
    restart_with(RestartSteps{
                     [&] { return running; },
                     [&](const fs::path& program, const std::vector<std::string>& arguments) {
                       started_.push_back(Started{program, arguments});
                       return start_result;
                     },
                     [&](int status) { exit_statuses_.push_back(status); },
                 },
                 {"--flag", "two words"});
  }

  fs::path root_;
  fs::path macos_;
  std::vector<Started> started_;
  // A vector rather than a single value, so that a missing or a second exit shows up as well.
  std::vector<int> exit_statuses_;
};

TEST_F(RestartFixture,
       inside_a_bundle_starts_the_executable_its_info_plist_names_with_the_same_arguments) {
  // The running file has a different name from the one in Info.plist, which tells the two apart in
  // the check below.
  restart_as(macos_ / "tindrel-desktop-old");
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].program, macos_ / "Tindrel Test");
  EXPECT_EQ(started_[0].arguments, (std::vector<std::string>{"--flag", "two words"}));
  EXPECT_EQ(exit_statuses_, std::vector<int>{0});
}

TEST_F(RestartFixture, outside_a_bundle_starts_the_running_executable_again) {
  restart_as(root_ / "loose-executable");
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].program, root_ / "loose-executable");
  EXPECT_EQ(exit_statuses_, std::vector<int>{0});
}

TEST_F(RestartFixture, ends_with_status_0_even_when_nothing_could_be_started) {
  // Here the executable is found but the start step fails; further down the path itself is unknown
  // and the start step must not be reached.
  restart_as(macos_ / "tindrel-desktop-old", fail("Could not start it."));
  EXPECT_EQ(exit_statuses_, std::vector<int>{0});

  // The records add up over calls, so the second half needs them empty.
  started_.clear();
  exit_statuses_.clear();
  restart_as(fail("Could not determine the executable's path."));
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(exit_statuses_, std::vector<int>{0});
}

// The toolkit leaves descriptors open without close-on-exec; the new instance gets none of them.
TEST_F(RestartFixture, the_successor_inherits_the_standard_streams_only) {
  // The duplicate dup2 makes has no close-on-exec flag, so descriptor 50 would survive an exec
  // unless it is closed on purpose.
  const int leaked = ::dup2(::open("/dev/null", O_RDONLY), 50);
  ASSERT_EQ(leaked, 50);
  // exec keeps the shell's process id, so $$ in the command still names the process once it has
  // become ls.
  const fs::path listing = root_ / "descriptors";
  // ls lists its own descriptors: the three streams and the one it reads the list through.
  ASSERT_TRUE(platform::start_replacement(
      "/bin/sh", {"-c", "exec ls /proc/$$/fd > '" + listing.string() + "'"}));
  std::string descriptors;
  // Waits up to about three seconds for the whole list. A leaked 50 would sort after 3, so the
  // text would end in "50", the loop would run out and the comparison below would fail.
  for (int tries = 0; tries < 300 && !descriptors.ends_with("3\n"); ++tries) {
    ::usleep(10000);
    std::ifstream in(listing);
    std::ostringstream read;
    read << in.rdbuf();
    descriptors = read.str();
  }
  ::close(leaked);
  EXPECT_EQ(descriptors, "0\n1\n2\n3\n");
}

}  // namespace
}  // namespace tindrel
