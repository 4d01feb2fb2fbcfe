// stored_sizes ROOT
// Every file under ROOT as the embed step stores it, one line each: the stored size, the size
// uncompressed, the key (below ROOT, "/"-separated). The compression is the embed step's own, so
// the figures are what the app carries, whatever the file's kind.

#include <cstdio>
#include <filesystem>
#include <span>

#include "tools/embed/compress.h"
#include "tools/embed/source_files.h"

using namespace tindrel;
using namespace tindrel::embed;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stored_sizes ROOT\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  Result<std::vector<SourceFile>> files = collect_source_files(std::span(&root, 1));
  if (!files) {
    std::fprintf(stderr, "stored_sizes: %s\n", files.error().text.c_str());
    return 1;
  }
  for (const SourceFile& file : *files) {
    Result<std::string> bytes = read_file(file.path);
    Result<std::string> stored = bytes ? brotli_compress(file.key, *bytes) : bytes;
    if (!stored) {
      std::fprintf(stderr, "stored_sizes: %s\n", stored.error().text.c_str());
      return 1;
    }
    std::printf("%zu %zu %s\n", stored->size(), bytes->size(), file.key.c_str() + 1);
  }
  return 0;
}
