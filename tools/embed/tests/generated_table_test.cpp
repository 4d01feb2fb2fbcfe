// The table the build step generated from fixture/pages, checked against the
// files themselves and against digests computed by openssl.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "shell/embedded/decompress.h"
#include "shell/embedded/embedded_files.h"

namespace tindrel {
namespace {

namespace fs = std::filesystem;
const fs::path fixture = TINDREL_EMBED_FIXTURE;

// Reads with plain streams, independently of the tool's own reader.
std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// "'sha256-…'" as openssl computes it.
std::string openssl_digest(const fs::path& file) {
  // The -A option keeps the base64 on one line without a newline, so the text can be quoted as it
  // is.
  std::string command = "openssl dgst -sha256 -binary '" + file.string() + "' | openssl base64 -A";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[128];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
  }
  return "'sha256-" + text + "'";
}

// Checks both directions: each fixture file is found and decompresses to its exact bytes, and the
// table holds nothing beyond them.
TEST(GeneratedTable, HoldsEveryFileOfTheTreeCompressedAndFindsItByKey) {
  const EmbeddedFiles& files = embedded_files();
  std::set<std::string> keys;
  for (const auto& entry : fs::recursive_directory_iterator(fixture)) {
    if (!entry.is_regular_file()) continue;
    std::string key = "/" + fs::relative(entry.path(), fixture).generic_string();
    keys.insert(key);
    const EmbeddedFile* file = files.find(key);
    ASSERT_NE(file, nullptr) << key;
    EXPECT_EQ(file->key, key);
    std::string bytes = read_whole(entry.path());
    EXPECT_EQ(decompress(*file), bytes) << key;
    // Very short files may grow when compressed, so the size check applies above 100 bytes and
    // leaves out one named file.
    if (bytes.size() > 100 && key != "/noise.bin") {
      EXPECT_LT(file->brotli.size(), bytes.size());
    }
  }
  // Must be an assertion that stops the test: the loop below advances `key` once per table entry
  // and would run past the set if the counts differed.
  ASSERT_EQ(keys.size(), files.all.size());
  auto key = keys.begin();
  for (const EmbeddedFile& file : files.all) EXPECT_EQ(file.key, *key++);  // ordered by key
  // Lookups are exact. Directories, a shortened key, a trailing or missing slash, other letter
  // case and percent-encoding all find nothing.
  for (std::string_view absent :
       {"", "/", "/sub", "/sub/", "/app.j", "/app.js/", "app.js", "/APP.js", "/with%20space.txt"}) {
    EXPECT_EQ(files.find(absent), nullptr) << absent;
  }
}

TEST(GeneratedTable, DigestsEveryScriptFileAndThePagesInlineScript) {
  const EmbeddedFiles& files = embedded_files();
  // Comparing as sets leaves the order of the digests unchecked.
  std::set<std::string> expected{openssl_digest(fixture / "app.js"),
                                 openssl_digest(fixture / "sub/other.js")};
  EXPECT_EQ(std::set<std::string>(files.global_digests.begin(), files.global_digests.end()),
            expected);
  // 8 characters for "'sha256-", 44 of base64 for 32 bytes, and the closing quote make 53.
  for (std::string_view digest : files.global_digests) EXPECT_EQ(digest.size(), 53u);

  fs::path script = fs::path(testing::TempDir()) / "inline-script.js";
  // Must match the page's script byte for byte, including the line breaks and indentation around
  // it. The "</scrip" inside the string comes close to a closing tag but must not end the script.
  std::ofstream(script, std::ios::binary) << "\n      window.boot = { page: \"</scrip\" };\n    ";
  EXPECT_EQ(files.page_digest("/index.html"), openssl_digest(script));
  fs::remove(script);
  // A page without a digest, a file that is not a page and an unknown key all give the same empty
  // answer.
  EXPECT_EQ(files.page_digest("/sub/page.html"), "");
  EXPECT_EQ(files.page_digest("/app.js"), "");
  EXPECT_EQ(files.page_digest("/missing.html"), "");
}

}  // namespace
}  // namespace tindrel
