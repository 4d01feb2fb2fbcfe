// The order that decides whether the manifest's version is newer. The input
// is up to three versions, one a line; whichever parse must be ordered as a
// strict total order: each pair one way round, equal only when the same, and
// transitive.
#include "shell/update/version_order.h"
#include "fuzz/fuzz_input.h"

using namespace tindrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<SemanticVersion> versions;
  for (std::string_view line : fuzz::fields(fuzz::as_text(data, size), '\n', 3)) {
    if (Result<SemanticVersion> version = parse_semantic_version(line))
      versions.push_back(*version);
  }
  for (const SemanticVersion& a : versions) {
    for (const SemanticVersion& b : versions) {
      const auto ab = update::compare_versions(a, b);
      fuzz::require(ab == (0 <=> update::compare_versions(b, a)),
                    "each pair is ordered one way round");
      fuzz::require((ab == 0) == (a == b), "only the same version is equal");
      for (const SemanticVersion& c : versions) {
        if (ab < 0 && update::compare_versions(b, c) < 0) {
          fuzz::require(update::compare_versions(a, c) < 0, "the order is transitive");
        }
      }
    }
  }
  return 0;
}
