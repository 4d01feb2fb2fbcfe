// tindrel-embed OUTPUT.cpp ROOT...
// Compresses every file under the roots, computes the script digests and
// writes the embedded file table as C++ source.

#include <sodium.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tools/embed/compress.h"
#include "tools/embed/inline_script.h"
#include "tools/embed/script_digest.h"
#include "tools/embed/source_files.h"
#include "tools/embed/table_source.h"

namespace fs = std::filesystem;
using namespace tindrel;
using namespace tindrel::embed;

namespace {

// Builds the whole table in memory and stops at the first error, so nothing is written unless
// every file was read, checked and compressed. Files arrive ordered by key, and both the entries
// and the global digests keep that order.
Result<std::string> generate(std::span<const fs::path> roots) {
  Result<std::vector<SourceFile>> files = collect_source_files(roots);
  if (!files) return files.error();

  std::vector<TableEntry> entries;
  std::vector<std::string> global_digests;
  for (const SourceFile& file : *files) {
    Result<std::string> bytes = read_file(file.path);
    if (!bytes) return bytes.error();
    // The size recorded is that of the original bytes, not of the compressed ones.
    TableEntry entry{file.key, {}, bytes->size(), {}};
    if (file.key.ends_with(".js")) global_digests.push_back(script_digest(*bytes));
    if (file.key.ends_with(".html")) {
      Result<std::optional<std::string_view>> script = find_inline_script(*bytes);
      if (!script) return fail_with(file.path.string(), script.error());
      // The digest covers exactly the text between the tags, white space included. The view points
      // into `bytes`, which lives until the end of this iteration.
      if (*script) entry.page_digest = script_digest(**script);
    }
    Result<std::string> compressed = brotli_compress(file.key, *bytes);
    if (!compressed) return compressed.error();
    entry.brotli = std::move(*compressed);
    entries.push_back(std::move(entry));
  }
  return table_source(entries, global_digests);
}

// Through a temporary file, so a failed run never leaves a table that looks current.
Result<void> write_whole(const fs::path& path, const std::string& text) {
  fs::path temporary = path;
  // The suffix is appended to the full name, so "out.cpp" becomes "out.cpp.tmp" in the same
  // directory and the rename does not cross file systems.
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing here brings out write errors that buffering would otherwise hide until the stream
    // is destroyed; the block then closes the file before it is renamed.
    if (!out.flush()) return fail("Could not write " + temporary.string() + ".");
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) return fail("Could not write " + path.string() + ": " + error.message());
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tindrel-embed OUTPUT.cpp ROOT...\n");
    return 2;
  }
  // Must come before any digest is computed. A positive result means the library was already
  // initialised, so only negative values are errors.
  if (sodium_init() < 0) {
    std::fprintf(stderr, "tindrel-embed: libsodium could not be initialised.\n");
    return 1;
  }
  std::vector<fs::path> roots(argv + 2, argv + argc);
  Result<std::string> source = generate(roots);
  // A generation error is carried into `written`, so both steps share one report and exit status
  // 1; wrong usage exits with 2.
  Result<void> written = source ? write_whole(argv[1], *source) : Result<void>(source.error());
  if (!written) {
    std::fprintf(stderr, "tindrel-embed: %s\n", written.error().text.c_str());
    return 1;
  }
  return 0;
}
