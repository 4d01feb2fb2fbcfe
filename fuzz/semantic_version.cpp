// Versions come from the update server's manifest and from the build.
#include "shell/config/semantic_version.h"
#include "fuzz/fuzz_input.h"

using namespace tindrel;

// Refused text is a normal outcome as long as the failure says something; accepted text goes on to
// the round trip.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  Result<SemanticVersion> version = parse_semantic_version(text);
  if (!version) {
    fuzz::require(!version.error().text.empty(), "a refusal says why");
    return 0;
  }
  std::string printed = to_string(*version);
  // Compared with the raw input, so the parser may not quietly accept spaces or spellings that
  // printing would change.
  fuzz::require(printed == text, "a version prints back byte for byte");
  Result<SemanticVersion> again = parse_semantic_version(printed);
  fuzz::require(again && *again == *version, "a printed version parses to itself");
  return 0;
}
