// Runs the build step as the build does, on trees made by each test.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/embed/source_files.h"

namespace tindrel::embed {
namespace {

namespace fs = std::filesystem;

// Gives each test its own directory, named after the test, and runs the real tool through the
// shell. Tests write input trees with write(), pass quoted roots to run(), and then look at the
// exit status, the captured error text and the output file.
class EmbedTool : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = fs::path(testing::TempDir()) / ("embed-tool-" + name);
    // Clears what an interrupted earlier run may have left, since leftovers would become extra
    // input files.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const fs::path& relative, std::string_view text) {
    fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  struct Run {
    int status;
    std::string error_output;
  };

  // Exit status and standard error of the tool writing dir_/out.cpp.
  Run run(const std::string& roots) {
    // `roots` goes in unquoted because it may hold several arguments; callers build each one with
    // root(), which adds the quotes.
    std::string command = std::string("'") + TINDREL_EMBED_TOOL + "' '" + output().string() + "' " +
                          roots + " 2>'" + (dir_ / "stderr").string() + "'";
    int status = std::system(command.c_str());
    Result<std::string> error_output = read_file(dir_ / "stderr");
    // A status of -1 means the command did not exit normally, which keeps it apart from the tool's
    // own exit codes.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, error_output ? *error_output : ""};
  }

  std::string root(std::string_view name) { return "'" + (dir_ / name).string() + "'"; }
  fs::path output() { return dir_ / "out.cpp"; }

  fs::path dir_;
};

// Two roots end up in one table, each file keyed without its root's name.
TEST_F(EmbedTool, WritesTheTableOfAllRoots) {
  write("a/index.html", "<script>x</script>");
  write("b/extra.js", "1");
  Run result = run(root("a") + " " + root("b"));
  EXPECT_EQ(result.status, 0) << result.error_output;
  EXPECT_EQ(result.error_output, "");
  Result<std::string> source = read_file(output());
  ASSERT_TRUE(source.has_value());
  EXPECT_NE(source->find("\"/index.html\""), std::string::npos);
  EXPECT_NE(source->find("\"/extra.js\""), std::string::npos);
  // The temporary file must have been renamed, not copied or left behind.
  EXPECT_FALSE(fs::exists(dir_ / "out.cpp.tmp"));
}

TEST_F(EmbedTool, FailsWithAClearMessageAndWritesNothing) {
  // Each tree is harmless or faulty by itself or in combination: "a" has two inline scripts, "b"
  // and "d" share a key, and "c" is valid, so a good root listed first must not hide a later
  // failure.
  write("a/index.html", "<script>a</script><script>b</script>");
  write("a/_app/x.js", "1");
  write("b/_app/x.js", "2");
  write("c/ok.js", "3");
  write("d/_app/x.js", "4");
  struct Case {
    std::string roots;
    std::string message;
  };
  // Messages are compared in full, so changing any wording in the tool means changing it here too.
  // The clash names "b" before "d" because roots are taken in argument order.
  const Case cases[] = {
      {root("a"), "tindrel-embed: " + (dir_ / "a/index.html").string() +
                      ": The page has more than one inline script; at most one is admitted.\n"},
      {root("c") + " " + root("b") + " " + root("d"),
       "tindrel-embed: Key /_app/x.js is both " + (dir_ / "b/_app/x.js").string() + " and " +
           (dir_ / "d/_app/x.js").string() + ".\n"},
      {root("c") + " " + root("missing"), "tindrel-embed: Interface build output " +
                                              (dir_ / "missing").string() +
                                              " is not a directory.\n"},
      {root("c/ok.js"), "tindrel-embed: Interface build output " + (dir_ / "c/ok.js").string() +
                            " is not a directory.\n"},
  };
  for (const Case& c : cases) {
    Run result = run(c.roots);
    EXPECT_EQ(result.status, 1) << c.roots;
    EXPECT_EQ(result.error_output, c.message) << c.roots;
    // The cases share one directory, so this also relies on no earlier case having written the
    // file.
    EXPECT_FALSE(fs::exists(output())) << c.roots;
  }
}

}  // namespace
}  // namespace tindrel::embed
