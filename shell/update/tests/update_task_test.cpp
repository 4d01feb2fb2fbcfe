#include "shell/update/update_task.h"

#include <gtest/gtest.h>

namespace tindrel::update {
namespace {

TEST(UpdateTask, the_installed_bundle_is_found_from_the_executable) {
  struct Case {
    const char* executable;
    const char* bundle;  // or the failure text
  };
  for (const Case& c : {
           // The bundle is what lies above Contents/MacOS, whatever the bundle or the executable
           // is called. The last two cases leave nothing to replace: a bare name has no directory,
           // and in the other Contents sits directly under the root.
           Case{"/opt/Tindrel Test.app/Contents/MacOS/tindrel-desktop", "/opt/Tindrel Test.app"},
           Case{"/home/u/.local/share/x/Any.app/Contents/MacOS/run",
                "/home/u/.local/share/x/Any.app"},
           // Outside a bundle the executable's own directory is what gets replaced.
           Case{"/work/build/shell/tindrel-desktop", "/work/build/shell"},
           Case{"tindrel-desktop", "Failed to determine updater package extract path."},
           Case{"/Contents/MacOS/tindrel-desktop",
                "Failed to determine updater package extract path."},
       }) {
    Result<std::filesystem::path> bundle = installed_bundle_for(c.executable);
    EXPECT_EQ(bundle ? bundle->string() : bundle.error().text, c.bundle) << c.executable;
  }
}

TEST(UpdateTask, obtaining_the_updater_needs_an_executable_and_usable_settings) {
  const char* section = R"({"endpoints":["https://u.invalid/latest.json"],"pubkey":"k"})";
  Result<Updater> updater =
      obtain_updater(section, "", "1.0.0+7", std::filesystem::path("/a/B.app/Contents/MacOS/b"));
  ASSERT_TRUE(updater) << updater.error().text;
  EXPECT_EQ(updater->installed_bundle, "/a/B.app");
  EXPECT_EQ(to_string(updater->check.current_version), "1.0.0+7");
  EXPECT_TRUE(updater->trust.ca_roots_pem.empty());

  Result<Updater> lost = obtain_updater(section, "", "1.0.0", fail("no /proc"));
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.error().text, "Failed to determine updater package extract path.");

  Result<Updater> off = obtain_updater(R"({"endpoints":[],"pubkey":"k"})", "", "1.0.0",
                                       std::filesystem::path("/a/B.app/Contents/MacOS/b"));
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().text, "Updater does not have any endpoints set.");
}

TEST(UpdateTask, a_failure_is_one_line_whatever_its_text_holds) {
  EXPECT_EQ(failure_line("The signature verification failed"),
            "Desktop update check failed: The signature verification failed\n");
  // Each line-break character becomes one space, so "\n" leaves one and "\r\n" leaves two. The
  // newline at the end is then the only one.
  EXPECT_EQ(failure_line("entry B.app/a\nb\r\nc"),
            "Desktop update check failed: entry B.app/a b  c\n");
}

}  // namespace
}  // namespace tindrel::update
