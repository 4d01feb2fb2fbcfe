/*
 * Runs content_type over a table of keys and bytes and compares the type it returns. Some rows
 * pair a key with bytes that contradict it or leave out the extension, which shows which of the
 * two decides.
 */
#include "shell/embedded/content_type.h"

#include <gtest/gtest.h>

namespace tindrel {
namespace {

// The views refer to string literals, so a row owns nothing.
struct Case {
  std::string_view key;
  std::string_view bytes;
  std::string_view type;
};

TEST(ContentType, ByExtensionForPagesScriptsStylesAndJsonElseByTheBytes) {
  using std::string_view_literals::operator""sv;
  // Rows with a zero byte use the sv suffix: a plain literal would end at the first zero, and the
  // TTF signature would become an empty view.
  const Case cases[] = {
      {"/index.html", "", "text/html"},
      {"/a/b.js", "\x89PNG\r\n\x1a\n", "text/javascript"},  // the extension wins for these
      {"/a/b.css", "", "text/css"},
      {"/_app/version.json", "{}", "application/json"},
      {"/x.png", "\x89PNG\r\n\x1a\nrest", "image/png"},
      {"/image", "\x89PNG\r\n\x1a\nrest", "image/png"},  // no extension needed
      {"/f.woff2", "wOF2\x00\x01", "font/woff2"},
      {"/f.woff", "wOFFrest", "font/woff"},
      {"/f.ttf", "\x00\x01\x00\x00rest"sv, "font/ttf"},
      {"/favicon.ico", "\x00\x00\x01\x00\x01\x00"sv, "image/x-icon"},
      {"/p.gif", "GIF89a...", "image/gif"},
      {"/p.jpg", "\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"/p.webp", "RIFF\x10\x00\x00\x00WEBPVP8 "sv, "image/webp"},
      {"/i.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
      {"/i.svg", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c -->\n<svg>", "image/svg+xml"},
      {"/i.txt", "<svgs>", "application/octet-stream"},
      {"/x.png", "\x89PNG", "application/octet-stream"},  // truncated signature
      {"/robots.txt", "User-agent: *", "application/octet-stream"},
      {"/empty", "", "application/octet-stream"},
      {"/dir.html/file", "", "application/octet-stream"},  // the dot is in a folder name
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the remaining rows run after a mismatch.
    EXPECT_EQ(content_type(c.key, c.bytes), c.type) << "key " << c.key;
  }
}

}  // namespace
}  // namespace tindrel
