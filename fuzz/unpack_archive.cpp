// The update archive as libarchive reads it, unpacked for real into a fresh
// folder each time. The input is a tar file (gzip-compressed or not). Whatever
// it holds, nothing may appear beside the folder and no link inside may
// resolve to a place outside it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_input.h"
#include "shell/update/unpack_archive.h"

namespace fs = std::filesystem;

namespace {

// A private folder for this process, removed when the fuzzer exits.
struct Scratch {
  fs::path base;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "tindrel-fuzz-unpack-XXXXXX").string();
    tindrel::fuzz::require(mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
    base = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(base, ignored);
  }
};

bool inside(const fs::path& path, const fs::path& root) {
  auto [end, _] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return end == root.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  const fs::path run = scratch.base / "run";
  const fs::path into = run / "bundle";
  std::error_code error;
  fs::remove_all(run, error);
  fs::create_directories(into);
  const fs::path root = fs::canonical(into);

  (void)tindrel::update::unpack_archive(tindrel::fuzz::as_text(data, size), into);

  for (const fs::directory_entry& beside : fs::directory_iterator(run)) {
    tindrel::fuzz::require(beside.path() == into, "nothing is written beside the bundle");
  }
  tindrel::fuzz::require(fs::is_directory(fs::symlink_status(into)), "the bundle stays a folder");
  for (auto it = fs::recursive_directory_iterator(into, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_symlink()) continue;
    std::error_code unresolved;
    const fs::path resolved = fs::weakly_canonical(it->path(), unresolved);
    // A loop or an overlong chain does not resolve at all, which is no escape.
    if (unresolved) continue;
    tindrel::fuzz::require(inside(resolved, root), "every link resolves inside the bundle");
  }
  return 0;
}
