#pragma once

#include <compare>

#include "shell/config/semantic_version.h"

namespace tindrel::update {

// Semantic Versioning precedence, then the build metadata as the last step, so
// that two versions differing only in their build metadata are not equal.
std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace tindrel::update
