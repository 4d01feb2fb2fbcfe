#include <filesystem>
#include "shell/update/install_bundle.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "shell/update/privileged_step.h"
#include "shell/update/tests/signing.h"
#include "shell/update/tests/test_archives.h"
#include "shell/update/unpack_archive.h"

namespace tindrel::update {
namespace {

namespace fs = std::filesystem;
using system::FileSteps;
using system::StepOutcome;

// The real steps, with chosen calls failing: "rename#2" fails the second rename.
struct FaultyFiles {
  std::map<std::string, int> faults;  // step#call -> errno
  std::vector<std::string> calls;

  // Counts the earlier calls of the same step, records this one, then looks for a fault under its
  // number. With one rename already recorded, the next call looks for rename#2. A call that is
  // made to fail is recorded too, so later numbers do not shift.
  StepOutcome fault(const std::string& step) {
    int count = 0;
    for (const std::string& call : calls) count += call == step;
    calls.push_back(step);
    auto found = faults.find(step + "#" + std::to_string(count + 1));
    if (found == faults.end()) return {};
    return StepOutcome{found->second, step + " failed on purpose"};
  }

  // The wrappers hold a pointer to this object, so it has to outlive the returned steps. Steps
  // that are not wrapped below stay real and are not counted.
  FileSteps steps() {
    FileSteps real = system::system_file_steps(unpack_archive);
    FileSteps faulty = real;
    faulty.make_temp_directory = [this, real](const fs::path& parent, std::string_view prefix,
                                              fs::path& made) {
      StepOutcome f = fault("mkdtemp");
      return f.ok() ? real.make_temp_directory(parent, prefix, made) : f;
    };
    faulty.rename = [this, real](const fs::path& a, const fs::path& b) {
      StepOutcome f = fault("rename");
      return f.ok() ? real.rename(a, b) : f;
    };
    faulty.exchange = [this, real](const fs::path& a, const fs::path& b) {
      StepOutcome f = fault("exchange");
      return f.ok() ? real.exchange(a, b) : f;
    };
    faulty.unpack = [this, real](std::string_view archive, const fs::path& into) {
      StepOutcome f = fault("unpack");
      return f.ok() ? real.unpack(archive, into) : f;
    };
    return faulty;
  }
};

class Installing : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tindrel-install-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    place_ = root_ / "apps";
    installed_ = place_ / "Tindrel Test.app";
    fs::create_directories(installed_);
    ASSERT_TRUE(
        unpack_archive(testing::make_archive(testing::bundle_entries("A.app", "A")), installed_)
            .ok());
    bundle_a_ = testing::describe_tree(installed_);
    archive_b_ = testing::make_archive(testing::bundle_entries("Release.app", "B"));
    fs::create_directories(root_ / "unpacked-b");
    ASSERT_TRUE(unpack_archive(archive_b_, root_ / "unpacked-b").ok());
    bundle_b_ = testing::describe_tree(root_ / "unpacked-b");
  }
  void TearDown() override {
    // Nobody-owned leftovers of the privilege tests included.
    fs::permissions(place_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }

  // What the installed path holds, "A" or "B", and nothing else beside it.
  std::string installed_bundle() {
    std::vector<std::string> beside;
    for (const auto& item : fs::directory_iterator(place_))
      beside.push_back(item.path().filename());
    // A leftover fails the test from here, even if the returned letter is the expected one.
    EXPECT_EQ(beside, std::vector<std::string>{"Tindrel Test.app"})
        << "something left beside the bundle";
    if (!fs::exists(installed_)) return "nothing";
    const std::string tree = testing::describe_tree(installed_);
    return tree == bundle_a_ ? "A" : tree == bundle_b_ ? "B" : "a broken bundle:\n" + tree;
  }

  fs::path root_, place_, installed_;
  std::string bundle_a_, bundle_b_, archive_b_;
};

// The cases follow the installer's order: temporary directories, unpacking, then an exchange of
// the two bundles. If the file system has no exchange, it renames the old bundle away, then the
// new one in, and a third rename undoes the first.
TEST_F(Installing, step_by_step_failures_leave_a_whole_bundle_and_nothing_else) {
  struct Case {
    const char* name;
    std::map<std::string, int> faults;
    std::string archive;  // empty: bundle B
    const char* failure;  // empty: success
    const char* installed;
  };
  const std::string with_payload = testing::make_archive(
      testing::with_payload(testing::bundle_entries("B.app", "B"), "B.app", 100000));
  // Half of the archive with the large payload, so that reading starts well and breaks off in the
  // data.
  const std::string truncated = with_payload.substr(0, with_payload.size() / 2);
  const std::string hostile =
      testing::make_archive({{testing::Entry::file, "B.app/../escape", "x"}});
  // The errno of the exchange decides the path. EINVAL and ENOSYS lead to the two renames, while
  // EACCES leads to the privileged step; with none given, that ends in the fixed failure text.
  const std::vector<Case> cases = {
      {"the swap", {}, "", "", "B"},
      {"no swap on this file system: two renames", {{"exchange#1", EINVAL}}, "", "", "B"},
      {"the second rename fails: the old bundle is moved back",
       {{"exchange#1", EINVAL}, {"rename#2", EIO}},
       "",
       "rename failed on purpose",
       "A"},
      {"the first rename fails",
       {{"exchange#1", ENOSYS}, {"rename#1", EBUSY}},
       "",
       "rename failed on purpose",
       "A"},
      {"the first temporary directory",
       {{"mkdtemp#1", ENOSPC}},
       "",
       "mkdtemp failed on purpose",
       "A"},
      {"the second temporary directory",
       {{"mkdtemp#2", ENOSPC}},
       "",
       "mkdtemp failed on purpose",
       "A"},
      {"unpacking", {{"unpack#1", ENOSPC}}, "", "unpack failed on purpose", "A"},
      {"an archive that breaks off halfway",
       {},
       truncated,
       "Could not read the update archive",
       "A"},
      {"a hostile archive",
       {},
       hostile,
       "The update archive has an entry that leaves its directory",
       "A"},
      {"the swap refused for permission, no privileges to ask",
       {{"exchange#1", EACCES}},
       "",
       "Failed to move the new app into place",
       "A"},
      {"the first rename refused for permission",
       {{"exchange#1", EINVAL}, {"rename#1", EPERM}},
       "",
       "Failed to move the new app into place",
       "A"},
  };
  for (const Case& c : cases) {
    // A new object per case starts the call numbers at 1 again.
    FaultyFiles files{c.faults, {}};
    Result<void> installed = install_bundle(c.archive.empty() ? archive_b_ : c.archive, installed_,
                                            InstallSteps{files.steps(), nullptr, {}});
    if (std::string_view(c.failure).empty()) {
      EXPECT_TRUE(installed) << c.name << ": " << installed.error().text;
    } else {
      ASSERT_FALSE(installed) << c.name;
      // Searches for the text instead of comparing it whole, since a message may name more than
      // the failed step.
      EXPECT_NE(installed.error().text.find(c.failure), std::string::npos)
          << c.name << ": " << installed.error().text;
    }
    EXPECT_EQ(installed_bundle(), c.installed) << c.name;
    // Back to A for the next case.
    fs::remove_all(installed_);
    fs::create_directory(installed_);
    ASSERT_TRUE(
        unpack_archive(testing::make_archive(testing::bundle_entries("A.app", "A")), installed_)
            .ok());
  }
}

// The third rename is the one that would move the old bundle back. When it fails too, that bundle
// is the only good copy, so it must survive the cleanup and the message must say where it is.
TEST_F(Installing, when_the_old_bundle_cannot_be_moved_back_it_is_kept_where_it_is) {
  FaultyFiles files{{{"exchange#1", EINVAL}, {"rename#2", EIO}, {"rename#3", EIO}}, {}};
  Result<void> installed =
      install_bundle(archive_b_, installed_, InstallSteps{files.steps(), nullptr, {}});
  ASSERT_FALSE(installed);
  const std::string text = installed.error().text;
  const std::string marker = "the previous bundle stays at ";
  ASSERT_NE(text.find(marker), std::string::npos) << text;
  // Cuts out the path between the marker and the next ": rename". The length is the position of
  // that text minus the marker's position and the marker's own length.
  const fs::path kept = text.substr(text.find(marker) + marker.size(),
                                    text.find(": rename") - text.find(marker) - marker.size());
  EXPECT_EQ(testing::describe_tree(kept), bundle_a_) << text;
}

TEST_F(Installing, the_privileged_step_gets_the_unpacked_bundle_and_the_installed_path) {
  FaultyFiles files{{{"exchange#1", EACCES}}, {}};
  std::vector<std::pair<fs::path, fs::path>> asked;
  auto privileged = [&](const fs::path& replacement, const fs::path& installed) -> Result<void> {
    asked.emplace_back(replacement, installed);
    // Compared here, during the call, because the rename below takes the replacement away.
    EXPECT_EQ(testing::describe_tree(replacement), bundle_b_);
    // A directory cannot be renamed onto one that has content, so the old bundle goes first.
    fs::remove_all(installed);
    fs::rename(replacement, installed);
    return Done{};
  };
  ASSERT_TRUE(install_bundle(archive_b_, installed_, InstallSteps{files.steps(), privileged, {}}));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].second, installed_);
  EXPECT_EQ(installed_bundle(), "B");
}

TEST_F(Installing,
       a_bundle_directory_that_refuses_temporary_directories_goes_to_the_privileged_step) {
  // The system's temporary directory on another file system: every rename would be cross-device.
  FaultyFiles files{{{"mkdtemp#1", EACCES}, {"exchange#1", EXDEV}, {"rename#1", EXDEV}}, {}};
  const fs::path temp = root_ / "tmp";
  fs::create_directory(temp);
  std::vector<fs::path> replacements;
  auto privileged = [&](const fs::path& replacement, const fs::path& installed) -> Result<void> {
    replacements.push_back(replacement);
    fs::remove_all(installed);
    fs::rename(replacement, installed);
    return Done{};
  };
  Result<void> installed =
      install_bundle(archive_b_, installed_, InstallSteps{files.steps(), privileged, temp});
  ASSERT_TRUE(installed) << installed.error().text;
  ASSERT_EQ(replacements.size(), 1u);
  // The replacement is a directory made directly in the given temporary directory, since none
  // could be made beside the bundle.
  EXPECT_EQ(replacements[0].parent_path(), temp);
  EXPECT_EQ(installed_bundle(), "B");
  // The privileged step has moved the bundle out, and the installer has to remove whatever else it
  // put there.
  EXPECT_TRUE(fs::is_empty(temp));
}

// The fixed script the elevation runs, here as the test's own user: paths with quotes
// and spaces arrive whole, and a failed move puts the old bundle back.
TEST_F(Installing, the_privileged_script_moves_the_old_bundle_back_when_the_new_one_cannot_go_in) {
  // After sh -c and the script, the next word becomes $0 and the two paths become $1 and $2, in
  // the same order as replace_with_privileges passes them. The quoting is needed only because
  // std::system puts another shell in between.
  auto run_script = [](const fs::path& replacement, const fs::path& installed) {
    const std::string command = "/bin/sh -c " +
                                testing::shell_quoted(std::string(privileged_step_script)) +
                                " tindrel-install-step " + testing::shell_quoted(replacement) +
                                " " + testing::shell_quoted(installed);
    return std::system((command + " 2>/dev/null").c_str());
  };
  // If a shell expanded any part of this name, the path would change and the first move would not
  // find the bundle.
  const fs::path odd = place_ / "it's \"odd\" $(touch pwned).app";
  fs::rename(installed_, odd);
  EXPECT_EQ(run_script(root_ / "unpacked-b", odd), 0);
  EXPECT_EQ(testing::describe_tree(odd), bundle_b_);
  EXPECT_FALSE(fs::exists(place_ / "pwned"));
  // The new bundle is moved, not copied, so its source is gone.
  EXPECT_FALSE(fs::exists(root_ / "unpacked-b"));

  // With no replacement, the old bundle goes aside, the second move fails, and the script moves
  // the old one back before it exits with 1.
  EXPECT_NE(run_script(root_ / "missing", odd), 0);
  EXPECT_EQ(testing::describe_tree(odd), bundle_b_);
  // Back under the usual name, because installed_bundle accepts that name alone; it also shows
  // that no bundle set aside was left.
  fs::rename(odd, installed_);
  EXPECT_EQ(installed_bundle(), "B");
}

// Runs `body` in a child process and returns its wait status.
template <typename Body>
int in_child(Body body) {
  // Empties the stdio buffers before the fork, so that a flush in the child cannot write the
  // parent's pending output a second time.
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    body();
    // Leaves without running exit handlers or destructors, so the child never removes the
    // fixture's directory. Failed expectations in the child do not reach the parent's test result;
    // bodies have to report through their exit status.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST_F(Installing, killed_at_any_step_the_installed_path_still_holds_a_whole_bundle) {
  // Every call of the installer, in order, on the way to a full install.
  FaultyFiles counting{{}, {}};
  // A first run without faults records the calls, which gives the number of places to stop at and
  // their names for the messages.
  ASSERT_TRUE(install_bundle(archive_b_, installed_, InstallSteps{counting.steps(), nullptr, {}}));
  const std::vector<std::string> calls = counting.calls;
  // At least two temporary directories, the unpacking and the exchange; fewer would mean that the
  // wrappers were bypassed.
  ASSERT_GE(calls.size(), 4u);

  // The bound is inclusive: with four calls the rounds are 0 to 4, and in the last one nothing is
  // killed and the install runs to its end.
  for (std::size_t die_before = 0; die_before <= calls.size(); ++die_before) {
    // Removes the whole parent, since a killed child can leave temporary directories beside the
    // bundle.
    fs::remove_all(place_);
    fs::create_directories(installed_);
    ASSERT_TRUE(
        unpack_archive(testing::make_archive(testing::bundle_entries("A.app", "A")), installed_)
            .ok());
    const int status = in_child([&] {
      FaultyFiles files{{}, {}};
      FileSteps steps = files.steps();
      // Runs before the inner step records its call, so a value of 2 means that two calls are
      // complete and the third has not begun.
      auto before_each = [&, die_before] {
        // SIGKILL cannot be caught, so no cleanup code of the installer gets to run.
        if (files.calls.size() == die_before) kill(getpid(), SIGKILL);
      };
      FileSteps dying = steps;
      dying.make_temp_directory = [=](const fs::path& p, std::string_view x, fs::path& m) {
        before_each();
        return steps.make_temp_directory(p, x, m);
      };
      dying.rename = [=](const fs::path& a, const fs::path& b) {
        before_each();
        return steps.rename(a, b);
      };
      dying.exchange = [=](const fs::path& a, const fs::path& b) {
        before_each();
        return steps.exchange(a, b);
      };
      dying.unpack = [=](std::string_view a, const fs::path& b) {
        before_each();
        return steps.unpack(a, b);
      };
      (void)install_bundle(archive_b_, installed_, InstallSteps{dying, nullptr, {}});
    });
    // Only the installed path is examined here; installed_bundle would also object to leftovers,
    // which a killed process cannot clear away.
    const std::string tree = testing::describe_tree(installed_);
    EXPECT_TRUE(tree == bundle_a_ || tree == bundle_b_)
        << "killed before call " << die_before << " ("
        << (die_before < calls.size() ? calls[die_before] : "the end") << "), status " << status
        << ":\n"
        << tree;
  }
}

TEST_F(Installing, a_full_disk_while_unpacking_leaves_the_old_bundle) {
  // A 256 kB file system of the test's own, in a mount namespace that ends with the child.
  const int status = in_child([&] {
    // The new namespace is made private first, so that the small file system mounted next does not
    // spread to the rest of the machine. Without the rights for this, the child exits with 77 and
    // the test is skipped.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", place_.c_str(), "tmpfs", 0, "size=256k") != 0) {
      _exit(77);
    }
    // The mount hides what SetUp put into this directory, so bundle A is unpacked again on the
    // small file system.
    fs::create_directories(installed_);
    if (!unpack_archive(testing::make_archive(testing::bundle_entries("A.app", "A")), installed_)
             .ok())
      _exit(2);
    std::vector<testing::Entry> big = testing::bundle_entries("B.app", "B");
    // 1 << 20 bytes are 1 MiB, four times the size of the file system, so unpacking has to run out
    // of space.
    big.push_back(
        {testing::Entry::file, "B.app/Contents/Resources/big", std::string(1 << 20, 'x')});
    Result<void> installed =
        install_bundle(testing::make_archive(big), installed_,
                       InstallSteps{system::system_file_steps(unpack_archive), nullptr, {}});
    // The installer has to fail for the right reason, so the system's text for ENOSPC is looked
    // for as well.
    if (installed || installed.error().text.find("No space left on device") == std::string::npos) {
      fprintf(stderr, "%s\n", installed ? "installed" : installed.error().text.c_str());
      _exit(3);
    }
    if (installed_bundle() != "A") _exit(4);
    _exit(0);
  });
  // Reading the exit status is valid only for a child that exited by itself, hence WIFEXITED
  // first.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

TEST_F(Installing, a_refused_elevation_leaves_the_old_bundle_and_cleans_up) {
  // As an ordinary user in front of a bundle owned by root, with a pkexec that says no.
  const fs::path bin = root_ / "bin", temp = root_ / "tmp";
  fs::create_directories(bin);
  fs::create_directories(temp);
  // Stands in for pkexec: it writes its arguments to a file in the test's root, reached through
  // TMPDIR, prints an error and exits with 126, the status pkexec uses for a dismissed request.
  testing::write_file(
      bin / "pkexec",
      "#!/bin/sh\necho \"$@\" > \"$TMPDIR/../pkexec-called\"\n"
      "echo 'Error executing command as another user: Request dismissed' >&2\nexit 126\n");
  fs::permissions(bin / "pkexec", fs::perms::all);
  // The child runs under another user and has to create files in both directories; the apps
  // directory keeps its mode, so the child cannot write there.
  ASSERT_EQ(
      std::system(("chmod 777 " + testing::shell_quoted(root_) + " " + testing::shell_quoted(temp))
                      .c_str()),
      0);
  const int status = in_child([&] {
    // Groups go before the user: once setuid has given up root, the process may no longer change
    // them.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
    // The test's directory comes first, so its pkexec is found before a real one.
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    setenv("TMPDIR", temp.c_str(), 1);
    // Standard error is for the one failure line; what pkexec says goes nowhere.
    if (!freopen((root_ / "stderr").c_str(), "w", stderr)) _exit(77);
    // Runs the closure at once on the calling thread. The child has no main loop, so a queued
    // closure would never run and replace_with_privileges would wait forever for the pid.
    const AppHandle app{.version = "1.0.0",
                        .resource_directory = {},
                        .run_on_main_thread = [](std::function<void()> closure) { closure(); },
                        .restart = {}};
    Result<void> installed =
        install_bundle(archive_b_, installed_,
                       InstallSteps{system::system_file_steps(unpack_archive),
                                    [&](const fs::path& replacement, const fs::path& place) {
                                      return replace_with_privileges(app, replacement, place);
                                    },
                                    temp});
    // Status 0 stands for the exact failure text; success or another message gives 3.
    _exit(!installed && installed.error().text == "Failed to move the new app into place" ? 0 : 3);
  });
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  // Proves that elevation was really asked for, as an earlier failure could give the same text.
  EXPECT_TRUE(fs::exists(root_ / "pkexec-called"));
  EXPECT_EQ(testing::read_file(root_ / "stderr"), "");
  EXPECT_EQ(installed_bundle(), "A");
  EXPECT_TRUE(fs::is_empty(temp)) << "temporary directories left behind";
}

}  // namespace
}  // namespace tindrel::update
