/*
 * Checks that variables set through set_for_this_process stay out of the environment handed to
 * children, while those that existed before pass through unchanged. The first case inspects the
 * vector from child_environment; the second starts a real shell with spawn_detached and reads back
 * what that shell saw. Both change the environment of the one test process.
 */
#include "shell/system/child_environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "shell/system/spawn_detached.h"

namespace tindrel::system {
namespace {

std::string entries_of(const std::vector<char*>& environment) {
  std::string text;
  for (char* entry : environment) {
    if (entry != nullptr) text += std::string(entry) + "\n";
  }
  return text;
}

// One process, one environment: the cases build on each other in order.
TEST(ChildEnvironment, KeepsItsOwnSettingsFromChildrenAndLeavesTheUsersAlone) {
  ::setenv("TINDREL_TEST_USERS_CHOICE", "mine", 1);
  ::setenv("TINDREL_TEST_ADDED_LONGER", "kept", 1);

  // This name already has a value, so the call must neither replace it nor record the name as
  // ours.
  set_for_this_process("TINDREL_TEST_USERS_CHOICE", "ours");
  set_for_this_process("TINDREL_TEST_ADDED", "ours");

  EXPECT_STREQ(::getenv("TINDREL_TEST_USERS_CHOICE"), "mine");
  EXPECT_STREQ(::getenv("TINDREL_TEST_ADDED"), "ours");
  EXPECT_EQ(names_kept_from_children(), std::vector<std::string>{"TINDREL_TEST_ADDED"});

  const std::vector<char*> environment = child_environment();
  ASSERT_FALSE(environment.empty());
  // The closing null pointer is what execve needs to find the end of the list.
  EXPECT_EQ(environment.back(), nullptr);
  const std::string text = entries_of(environment);
  EXPECT_NE(text.find("\nTINDREL_TEST_USERS_CHOICE=mine\n"), std::string::npos);
  // This name begins with the whole of TINDREL_TEST_ADDED, so filtering by a bare prefix would
  // lose it.
  EXPECT_NE(text.find("\nTINDREL_TEST_ADDED_LONGER=kept\n"), std::string::npos);
  EXPECT_EQ(text.find("TINDREL_TEST_ADDED=ours"), std::string::npos);
}

TEST(ChildEnvironment, ADetachedProgramStartsWithoutThem) {
  // After the first case the variable already exists with our value and must still be kept from
  // children.
  set_for_this_process("TINDREL_TEST_ADDED", "ours");
  const auto folder =
      std::filesystem::temp_directory_path() / ("child-environment-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto written = folder / "environment";
  const auto done = folder / "done";

  // The && creates the second file after env has finished, so its existence means the listing is
  // complete.
  const std::string script = "env > '" + written.string() + "' && : > '" + done.string() + "'";
  ASSERT_TRUE(spawn_detached("/bin/sh", {"-c", script}));
  // A detached program leaves no process id to wait for, hence the polling: 500 tries of 10 ms,
  // about five seconds.
  for (int tries = 0; tries < 500 && !std::filesystem::exists(done); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::stringstream seen;
  seen << std::ifstream(written).rdbuf();
  std::filesystem::remove_all(folder);

  // Proves that a listing arrived; an empty one would pass the next check for the wrong reason.
  ASSERT_NE(seen.str().find("PATH="), std::string::npos) << seen.str();
  EXPECT_EQ(seen.str().find("TINDREL_TEST_ADDED="), std::string::npos);
}

}  // namespace
}  // namespace tindrel::system
