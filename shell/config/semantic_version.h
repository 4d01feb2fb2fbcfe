#pragma once

// Semantic Versioning 2.0.0 versions, parsed strictly and printed back byte for byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/base/result.h"

namespace tindrel {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  // Dot-separated identifiers after "-" and after "+"; empty when absent.
  std::vector<std::string> pre_release;
  std::vector<std::string> build;

  bool operator==(const SemanticVersion&) const = default;
};

Result<SemanticVersion> parse_semantic_version(std::string_view text);

// major.minor.patch, then "-" pre-release and "+" build when present.
std::string to_string(const SemanticVersion& version);

}  // namespace tindrel
