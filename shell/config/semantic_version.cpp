/*
 * Parses version texts strictly and prints them back. The text is cut at the first plus, then at
 * the first hyphen before it, and the remaining core at its dots; helpers check the pieces and
 * fill one SemanticVersion as they go. Each helper returns an empty Problem on success or the end
 * of a sentence, which parse_semantic_version completes with the quoted text. Printing needs no
 * stored original, because the strict rules leave one spelling for each value.
 */
#include "shell/config/semantic_version.h"

#include <limits>
#include <optional>

namespace tindrel {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_character(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// True for an empty text as well, so callers rule that out first.
bool all_digits(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// The reason a text is not a semantic version, as the end of a sentence.
using Problem = std::optional<std::string>;

// Writes out only on success. The name goes into the message, so one function serves all three
// numbers.
Problem parse_number(std::string_view text, std::string_view name, std::uint64_t& out) {
  if (text.empty()) return "the " + std::string(name) + " number is missing";
  if (!all_digits(text)) return "the " + std::string(name) + " number is not a decimal number";
  if (text.size() > 1 && text[0] == '0') {
    return "the " + std::string(name) + " number has a leading zero";
  }
  std::uint64_t value = 0;
  for (char c : text) {
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. With
    // 1844674407370955161 read so far, a next digit 5 still fits the maximum 18446744073709551615,
    // while 6 lowers the limit to 1844674407370955160 and is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return "the " + std::string(name) + " number is too large";
    }
    value = value * 10 + digit;
  }
  out = value;
  return std::nullopt;
}

enum class IdentifierKind { pre_release, build };

Problem parse_identifiers(std::string_view text, IdentifierKind kind,
                          std::vector<std::string>& out) {
  const std::string part = kind == IdentifierKind::pre_release ? "pre-release" : "build";
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    std::string_view identifier =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Also catches a trailing dot: for "alpha." the second round starts at the end of the text,
    // where substr yields an empty view.
    if (identifier.empty()) return "the " + part + " part has an empty identifier";
    for (char c : identifier) {
      if (!is_identifier_character(c)) {
        return "the " + part + " part may hold only letters, digits, hyphens and dots";
      }
    }
    // Build identifiers are never compared as numbers, so they may keep their zeros.
    if (kind == IdentifierKind::pre_release && identifier.size() > 1 && identifier[0] == '0' &&
        all_digits(identifier)) {
      // Only wholly numeric identifiers get here: "01" is refused, but "0", "0a" and "-01" pass.
      return "the numeric pre-release identifier " + std::string(identifier) +
             " has a leading zero";
    }
    out.emplace_back(identifier);
    if (dot == std::string_view::npos) return std::nullopt;
    start = dot + 1;
  }
}

Problem parse_into(std::string_view text, SemanticVersion& version) {
  // The plus must be found first, because build identifiers may hold hyphens: in "1.0.0+a-b" the
  // hyphen belongs to the build. When there is no plus, substr with npos keeps the whole text.
  std::size_t plus = text.find('+');
  std::string_view before_build = text.substr(0, plus);
  if (plus != std::string_view::npos) {
    if (Problem p = parse_identifiers(text.substr(plus + 1), IdentifierKind::build, version.build))
      return p;
  }
  // Only the first hyphen separates; later ones stay in the identifiers, so "1.0.0-x-y" has the
  // single identifier "x-y".
  std::size_t hyphen = before_build.find('-');
  std::string_view core = before_build.substr(0, hyphen);
  if (hyphen != std::string_view::npos) {
    if (Problem p = parse_identifiers(before_build.substr(hyphen + 1), IdentifierKind::pre_release,
                                      version.pre_release))
      return p;
  }

  std::size_t first_dot = core.find('.');
  std::size_t second_dot =
      first_dot == std::string_view::npos ? first_dot : core.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos) {
    return "it needs three numbers, major.minor.patch";
  }
  std::string_view patch = core.substr(second_dot + 1);
  if (patch.find('.') != std::string_view::npos) {
    return "it has more than three numbers";
  }
  if (Problem p = parse_number(core.substr(0, first_dot), "major", version.major)) return p;
  if (Problem p = parse_number(core.substr(first_dot + 1, second_dot - first_dot - 1), "minor",
                               version.minor))
    return p;
  return parse_number(patch, "patch", version.patch);
}

void append_joined(std::string& out, const std::vector<std::string>& identifiers) {
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    if (i > 0) out += '.';
    out += identifiers[i];
  }
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  // A failure may leave version partly filled, but it is local and never reaches the caller.
  if (Problem problem = parse_into(text, version)) {
    return fail("\"" + std::string(text) + "\" is not a semantic version: " + *problem + ".");
  }
  return version;
}

std::string to_string(const SemanticVersion& version) {
  std::string out = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                    std::to_string(version.patch);
  if (!version.pre_release.empty()) {
    out += '-';
    append_joined(out, version.pre_release);
  }
  if (!version.build.empty()) {
    out += '+';
    append_joined(out, version.build);
  }
  return out;
}

}  // namespace tindrel
