/*
 * Compares two versions part by part, from major, minor and patch through the pre-release to the
 * build metadata; the first difference decides. Both lists use the same identifier comparison.
 */
#include "shell/update/version_order.h"

#include <string>
#include <vector>

namespace tindrel::update {
namespace {

// An empty identifier is not numeric, which keeps `size() - 1` in compare_identifier from
// wrapping.
bool numeric(const std::string& identifier) {
  if (identifier.empty()) return false;
  for (char c : identifier) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Numbers by value (leading zeros, possible in build metadata, do not count),
// below any alphanumeric identifier; those compare as ASCII.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_numeric = numeric(a), b_numeric = numeric(b);
  if (a_numeric && b_numeric) {
    // Strips leading zeros but keeps the last digit: "007" becomes "7" and "000" becomes "0".
    const std::string a_digits = a.substr(std::min(a.find_first_not_of('0'), a.size() - 1));
    const std::string b_digits = b.substr(std::min(b.find_first_not_of('0'), b.size() - 1));
    // Digits are never converted, so no number is too long. Length puts 7 before 10, and the
    // digits put 10 before 12.
    if (auto by_length = a_digits.size() <=> b_digits.size(); by_length != 0) return by_length;
    if (auto by_digits = a_digits <=> b_digits; by_digits != 0) return by_digits;
    // Equal values written differently still get an order: 07 comes before 7.
    return a <=> b;
  }
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a <=> b;
}

std::strong_ordering compare_lists(const std::vector<std::string>& a,
                                   const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (auto order = compare_identifier(a[i], b[i]); order != 0) return order;
  }
  // After a common beginning the shorter list is lower: alpha comes before alpha.1.
  return a.size() <=> b.size();
}

}  // namespace

std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // A pre-release comes before the release itself.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (auto order = compare_lists(a.pre_release, b.pre_release); order != 0) return order;
  return compare_lists(a.build, b.build);
}

}  // namespace tindrel::update
