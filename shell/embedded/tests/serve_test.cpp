/*
 * Exercises serve from request path to finished answer, against the table that embedded_files()
 * returns. The first tests check which key answers, the bytes, the policy and the content type.
 * The later ones use DamagedTable to override single entries so that decompression fails and serve
 * has to fall back or report an error. One damaged table is in effect at a time, because the
 * current one is held in a static member.
 */
#include "shell/embedded/serve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tindrel {
namespace {

// Has no script-src and is already spaced as write_policy spaces it, so a served policy is this
// text with one directive appended.
constexpr std::string_view configured_policy =
    "default-src 'self'; connect-src 'self' ipc: http://ipc.localhost http://127.0.0.1:*; "
    "img-src 'self' asset: http://asset.localhost; style-src 'self' 'unsafe-inline'";

// Uses EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value. After a
// failure the empty ServedFile lets the caller go on without touching an absent result.
ServedFile served(const EmbeddedFiles& files, std::string_view path) {
  Result<ServedFile> result = serve(files, path, configured_policy);
  EXPECT_TRUE(result.has_value()) << path << ": " << (result ? "" : result.error().text);
  return result ? std::move(result).value() : ServedFile{};
}

// `key` is the expected value; the content type test stores a type in it instead of an asset key.
struct PathCase {
  std::string_view path;
  std::string_view key;
};

// "/settings/development" misses as it stands and is found with ".html"; "/settings" misses in its
// first three forms and ends at the start page. So does "/../index.html", because ".." is kept as
// plain text and matches no key.
TEST(Serve, AnswersEachPathWithTheFileOrItsFallback) {
  const PathCase cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/settings/development", "/settings/development.html"},
      {"/settings/development/", "/settings/development.html"},
      {"/settings/development.html", "/settings/development.html"},
      {"/settings%2Fdevelopment", "/settings/development.html"},
      {"/settings%2fdevelopment.html", "/settings/development.html"},
      {"/%5Fapp/version.json", "/_app/version.json"},
      {"/_app/immutable/start.js", "/_app/immutable/start.js"},
      {"/_app/late.js", "/_app/late.js"},  // from the second root
      {"/settings", "/index.html"},
      {"/no/such/page/however/deep/it/goes", "/index.html"},
      {"/missing.js", "/index.html"},
      {"/_app/immutable/start.js/", "/_app/immutable/start.js"},
      {"/settings/development//", "/index.html"},  // only one trailing slash goes
      {"/%zz/%4", "/index.html"},
      {"/%FF%FE", "/index.html"},
      {"/../index.html", "/index.html"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(served(embedded_files(), c.path).key, c.key) << "path " << c.path;
  }
}

TEST(Serve, AnswersWithTheUncompressedBytes) {
  ServedFile file = served(embedded_files(), "/_app/immutable/chunk.js");
  EXPECT_EQ(file.bytes, "export const chunk = \"\xC3\xA9\";\n");
  EXPECT_EQ(served(embedded_files(), "/").bytes.substr(0, 15), "<!doctype html>");
}

TEST(Serve, SendsAPolicyWithPagesOnly) {
  for (std::string_view path : {"/_app/immutable/start.js", "/_app/immutable/app.css",
                                "/_app/version.json", "/_app/immutable/font.woff2"}) {
    EXPECT_FALSE(served(embedded_files(), path).policy.has_value()) << path;
  }
}

TEST(Serve, PagePolicyAdmitsOwnOriginEveryScriptFileAndThePagesOwnInlineScript) {
  const EmbeddedFiles& files = embedded_files();
  ASSERT_EQ(files.global_digests.size(), 3u);  // start.js, chunk.js, late.js
  std::string global;
  for (std::string_view digest : files.global_digests) global += " " + std::string(digest);

  for (std::string_view page : {"/index.html", "/settings/development.html"}) {
    std::string_view own = files.page_digest(page);
    ASSERT_FALSE(own.empty()) << page;
    std::string expected =
        std::string(configured_policy) + "; script-src 'self'" + global + " " + std::string(own);
    EXPECT_EQ(served(files, page).policy, expected) << page;
  }
  // If both pages had the same digest, the loop above could not tell whether each got its own.
  EXPECT_NE(files.page_digest("/index.html"), files.page_digest("/settings/development.html"));
  // "/" is the start page and carries the start page's digest.
  EXPECT_EQ(served(files, "/").policy, served(files, "/index.html").policy);
}

TEST(Serve, ChoosesTheContentTypeOfTheFileThatAnswers) {
  const PathCase cases[] = {
      {"/", "text/html"},
      {"/missing.js", "text/html"},
      {"/_app/immutable/start.js", "text/javascript"},
      {"/_app/immutable/app.css", "text/css"},
      {"/_app/version.json", "application/json"},
      {"/_app/immutable/logo.png", "image/png"},
      {"/_app/immutable/font.woff2", "font/woff2"},
      {"/_app/immutable/icon.svg", "image/svg+xml"},
      {"/_app/immutable/data.bin", "application/octet-stream"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(served(embedded_files(), c.path).content_type, c.key) << "path " << c.path;
  }
}

// The fixture table with some entries replaced, to stand for a damaged table.
class DamagedTable {
 public:
  // Stores views only, so the bytes behind `file.brotli` must outlive this table. The key given
  // here overrides the one in `file`, which the tests leave empty.
  void replace(std::string_view key, EmbeddedFile file) {
    file.key = key;
    replaced_.push_back(file);
  }

  EmbeddedFiles files() const {
    // `find` is a plain function pointer, so its lambda cannot capture `this` and reads the
    // instance from current_. Calling files() on another table redirects earlier results too, and
    // this table must outlive their use.
    current_ = this;
    EmbeddedFiles files = embedded_files();
    files.find = [](std::string_view key) -> const EmbeddedFile* {
      for (const EmbeddedFile& file : current_->replaced_) {
        if (file.key == key) return &file;
      }
      return embedded_files().find(key);
    };
    return files;
  }

 private:
  std::vector<EmbeddedFile> replaced_;
  static inline const DamagedTable* current_ = nullptr;
};

TEST(Serve, AFileThatDoesNotDecompressCountsAsMissing) {
  const EmbeddedFile* found = embedded_files().find("/settings/development.html");
  ASSERT_NE(found, nullptr);
  const EmbeddedFile& page = *found;
  // The two size rows test both sides of the exact-size rule: one less leaves the decoder short of
  // room, one more lets it succeed with a count that does not match.
  const EmbeddedFile damaged[] = {
      {{}, page.brotli.substr(0, page.brotli.size() / 2), page.size},  // truncated
      {{}, page.brotli, page.size - 1},                                // decodes to more
      {{}, page.brotli, page.size + 1},                                // decodes to less
      {{}, "<!doctype html>", 15},                                     // not Brotli at all
  };
  for (const EmbeddedFile& entry : damaged) {
    // A fresh table per row keeps the damage apart, since find returns the first replaced entry
    // with the key.
    DamagedTable table;
    table.replace("/settings/development.html", entry);
    EXPECT_EQ(served(table.files(), "/settings/development").key, "/index.html")
        << "stored " << entry.brotli.size() << " bytes for " << entry.size;
  }
}

TEST(Serve, FailsOnlyWithoutAStartPage) {
  DamagedTable table;
  // Empty input cannot decode to 10 bytes. "/" tries "/index.html" as its first and again as its
  // last candidate, and both fail.
  table.replace("/index.html", {{}, "", 10});
  Result<ServedFile> result = serve(table.files(), "/", configured_policy);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text, "The embedded interface has no start page to answer / with.");
  // The start page is reached only when earlier candidates miss, so an intact file is still
  // served.
  EXPECT_TRUE(serve(table.files(), "/_app/version.json", configured_policy).has_value());
}

}  // namespace
}  // namespace tindrel
