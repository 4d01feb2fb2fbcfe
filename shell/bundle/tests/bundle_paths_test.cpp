/*
 * Tests how paths are derived from an executable's location and which executable a restart would
 * pick. The first test works on path text alone, while the restart tests use a temporary folder in
 * which a bundle can be built with a chosen Info.plist. Failures are compared by their full text,
 * so a change of wording in the code must be made here too.
 */
#include "shell/bundle/bundle_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace tindrel {
namespace {

namespace fs = std::filesystem;

TEST(ResourceDirectory, is_resources_beside_the_executables_directory) {
  struct Case {
    const char* executable;
    const char* resources;
  };
  // The last case sits at the root, where the parent of "/" is "/" itself, so the ".." disappears.
  for (const Case& c : {
           Case{"/Applications/Tindrel Test.app/Contents/MacOS/tindrel-desktop",
                "/Applications/Tindrel Test.app/Contents/Resources"},
           Case{"/work/build/shell/tindrel-desktop", "/work/build/Resources"},
           Case{"/tindrel-desktop", "/Resources"},
       }) {
    EXPECT_EQ(resource_directory_for(c.executable), fs::path(c.resources)) << c.executable;
  }
}

// Wraps the entries in the smallest document the reader accepts. It has no DOCTYPE, which the
// reader treats as optional.
std::string plist_with(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries +
         "</dict>\n</plist>\n";
}

class RestartTarget : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a writable string, which afterwards
    // holds the real folder name.
    std::string pattern = (fs::path(testing::TempDir()) / "restart-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // A bundle whose Info.plist holds `plist`, or none when it is empty.
  fs::path bundle_executable(const std::string& plist) {
    fs::path contents = root_ / "Tindrel Test.app" / "Contents";
    fs::create_directories(contents / "MacOS");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the code under test reads it.
    if (!plist.empty()) std::ofstream(contents / "Info.plist") << plist;
    // This file is never created, and its name differs from those in the plists. A result with the
    // plist's name therefore cannot have come from the running path.
    return contents / "MacOS" / "old-name";
  }

  fs::path root_;
};

TEST_F(RestartTarget, inside_a_bundle_is_the_executable_its_info_plist_names) {
  fs::path running = bundle_executable(
      plist_with("<key>CFBundleName</key><string>Tindrel Test</string>\n"
                 "<key>CFBundleExecutable</key><string>tindrel-desktop</string>\n"));
  // The named executable does not exist either: the function builds its path without looking for
  // it.
  Result<fs::path> target = restart_executable_for(running);
  ASSERT_TRUE(target) << target.error().text;
  EXPECT_EQ(*target, running.parent_path() / "tindrel-desktop");
}

TEST_F(RestartTarget, outside_a_bundle_is_the_running_executable) {
  // None of these paths is created, so success also shows that nothing is read outside a bundle.
  for (const fs::path& running : {
           root_ / "build" / "shell" / "tindrel-desktop",
           // "MacOS" alone is not a bundle; neither is "Contents" one level too high.
           root_ / "MacOS" / "tindrel-desktop",
           root_ / "Contents" / "x" / "MacOS" / "tindrel-desktop",
       }) {
    Result<fs::path> target = restart_executable_for(running);
    ASSERT_TRUE(target) << running << ": " << target.error().text;
    EXPECT_EQ(*target, running);
  }
}

TEST_F(RestartTarget, a_bundle_without_a_usable_name_fails) {
  // Must match the path bundle_executable() writes to, because the expected messages quote it.
  fs::path plist = root_ / "Tindrel Test.app" / "Contents" / "Info.plist";
  struct Case {
    std::string plist;
    std::string failure;
  };
  for (const Case& c : {
           // With empty text no file is written, so this case covers the failure to read, and the
           // others cover a missing or unusable name.
           Case{"", "Could not read " + plist.string() + ": No such file or directory"},
           Case{plist_with("<key>CFBundleName</key><string>x</string>\n"),
                "Could not read " + plist.string() + ": The Info.plist has no CFBundleExecutable."},
           Case{plist_with("<key>CFBundleExecutable</key><string>../../../bin/sh</string>\n"),
                "The bundle's CFBundleExecutable \"../../../bin/sh\" is not a plain file name."},
           Case{plist_with("<key>CFBundleExecutable</key><string>..</string>\n"),
                "The bundle's CFBundleExecutable \"..\" is not a plain file name."},
           Case{plist_with("<key>CFBundleExecutable</key><string></string>\n"),
                "The bundle's CFBundleExecutable \"\" is not a plain file name."},
       }) {
    // The cases share one folder, and an empty plist writes nothing, so a file from an earlier
    // case would otherwise be read again. Removing a file that is not there is no error, which the
    // first round relies on.
    fs::remove(plist);
    Result<fs::path> target = restart_executable_for(bundle_executable(c.plist));
    ASSERT_FALSE(target) << c.plist;
    EXPECT_EQ(target.error().text, c.failure);
  }
}

}  // namespace
}  // namespace tindrel
