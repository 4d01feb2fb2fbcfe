#pragma once

// The interface files compiled into the executable. The table is generated at
// build time by tools/embed (see EmbedFiles.cmake) and read-only for the life
// of the process.

#include <cstddef>
#include <span>
#include <string_view>

namespace tindrel {

struct EmbeddedFile {
  // Path below the interface root, beginning with "/".
  std::string_view key;
  // The file's bytes, Brotli-compressed.
  std::string_view brotli;
  // Length of the uncompressed bytes, so a request decodes into one buffer.
  std::size_t size;
};

struct EmbeddedFiles {
  // Constant-time lookup by asset key; null when the table has no such key.
  const EmbeddedFile* (*find)(std::string_view key);
  // "'sha256-…'" of every embedded script file, over its uncompressed bytes.
  std::span<const std::string_view> global_digests;
  // "'sha256-…'" of the page's one inline script; empty when the key has none.
  std::string_view (*page_digest)(std::string_view key);
  // Every entry, ordered by key.
  std::span<const EmbeddedFile> all;
};

// Defined by the generated table library the executable links.
const EmbeddedFiles& embedded_files();

}  // namespace tindrel
