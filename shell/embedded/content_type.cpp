/*
 * Chooses a content type in two stages. A few extensions settle the answer without a look at the
 * bytes; any other key falls through to sniffed_type, which compares leading signatures, then
 * tests for WebP and last for SVG. The returned views point at string literals, so they stay valid
 * after the arguments are gone.
 */
#include "shell/embedded/content_type.h"

#include <array>
#include <utility>

namespace tindrel {
namespace {

std::string_view extension_of(std::string_view key) {
  std::size_t slash = key.rfind('/');
  std::size_t dot = key.rfind('.');
  // A dot before the last slash belongs to a folder: "/dir.html/file" has its dot at 4 and its
  // slash at 9, so it has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return key.substr(dot + 1);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// An SVG document: optional byte-order mark, XML declaration, comments or
// doctype, then an <svg element somewhere near the start.
bool looks_like_svg(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  while (!bytes.empty() && is_space(bytes.front())) bytes.remove_prefix(1);
  if (!bytes.starts_with("<")) return false;
  std::string_view head = bytes.substr(0, 1024);
  std::size_t at = head.find("<svg");
  // The element name must end after "<svg", so "<svgs>" is refused, and so is a match that ends
  // exactly at the edge of head.
  return at != std::string_view::npos && at + 4 < head.size() &&
         (is_space(head[at + 4]) || head[at + 4] == '>' || head[at + 4] == '/');
}

std::string_view sniffed_type(std::string_view bytes) {
  // Signatures holding a zero byte carry an explicit length, because a view built from a bare
  // literal stops at the first zero.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> signatures{{
      {"\x89PNG\r\n\x1a\n", "image/png"},
      {"wOF2", "font/woff2"},
      {"wOFF", "font/woff"},
      {std::string_view("\x00\x01\x00\x00", 4), "font/ttf"},
      {"OTTO", "font/otf"},
      {std::string_view("\x00\x00\x01\x00", 4), "image/x-icon"},
      {"GIF87a", "image/gif"},
      {"GIF89a", "image/gif"},
      {"\xFF\xD8\xFF", "image/jpeg"},
      {"%PDF-", "application/pdf"},
      {std::string_view("\x00"
                        "asm",
                        4),
       "application/wasm"},
  }};
  for (const auto& [magic, type] : signatures) {
    if (bytes.starts_with(magic)) return type;
  }
  // Bytes 4 to 7 hold the RIFF length, which differs per file, so they are skipped.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
    return "image/webp";
  }
  if (looks_like_svg(bytes)) return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace

std::string_view content_type(std::string_view key, std::string_view bytes) {
  std::string_view extension = extension_of(key);
  if (extension == "html") return "text/html";
  if (extension == "js" || extension == "mjs") return "text/javascript";
  if (extension == "css") return "text/css";
  if (extension == "json") return "application/json";
  return sniffed_type(bytes);
}

}  // namespace tindrel
