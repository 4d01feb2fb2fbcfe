#pragma once

// Writes the C++ source of an embedded file table (shell/embedded/embedded_files.h).

#include <string>
#include <vector>

namespace tindrel::embed {

struct TableEntry {
  std::string key;
  std::string brotli;
  std::size_t size;
  // "'sha256-…'" of the page's inline script; empty when none.
  std::string page_digest;
};

// `entries` ordered by key; `global_digests` in the order they are sent.
std::string table_source(const std::vector<TableEntry>& entries,
                         const std::vector<std::string>& global_digests);

// `bytes` as the body of a C++ string literal, broken into quoted pieces of
// about `line_width` characters each on its own line.
std::string string_literal(std::string_view bytes, std::size_t line_width = 100);

}  // namespace tindrel::embed
