/*
 * Reads a policy into directives, extends one of them and writes the list back as text.
 * policy_with_script_digests runs these steps on its own parsed copy, so the caller's policy is
 * left as it was. Names and sources keep their spelling and order on the way through; only
 * whitespace and empty directives are normalised.
 */
#include "shell/embedded/content_policy.h"

#include <algorithm>

namespace tindrel {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Directive names and keywords are ASCII case-insensitive in a policy.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

std::vector<std::string> split_tokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    // Trailing whitespace leaves an empty run: for "a " the second pass starts and stops at 2, and
    // no token is added.
    if (i > start) tokens.emplace_back(text.substr(start, i - start));
  }
  return tokens;
}

}  // namespace

std::vector<PolicyDirective> parse_policy(std::string_view policy) {
  std::vector<PolicyDirective> directives;
  while (!policy.empty()) {
    std::size_t end = policy.find(';');
    std::vector<std::string> tokens = split_tokens(policy.substr(0, end));
    if (!tokens.empty()) {
      PolicyDirective directive{std::move(tokens.front()), {}};
      // The first token has already been moved into the name. A directive that is a name alone
      // gets an empty source list.
      directive.sources.assign(std::make_move_iterator(tokens.begin() + 1),
                               std::make_move_iterator(tokens.end()));
      directives.push_back(std::move(directive));
    }
    // The last directive may lack a ";". Without the npos case, end + 1 would wrap to 0, nothing
    // would be removed and the loop would not end.
    policy.remove_prefix(end == std::string_view::npos ? policy.size() : end + 1);
  }
  return directives;
}

std::string write_policy(const std::vector<PolicyDirective>& directives) {
  std::string text;
  for (const PolicyDirective& directive : directives) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const std::string& source : directive.sources) text += " " + source;
  }
  return text;
}

std::string policy_with_script_digests(std::string_view configured_policy,
                                       std::span<const std::string_view> digests) {
  std::vector<PolicyDirective> directives = parse_policy(configured_policy);
  if (digests.empty()) return write_policy(directives);

  // A browser honours only the first directive of a name, so extend that one.
  auto script = std::find_if(directives.begin(), directives.end(), [](const PolicyDirective& d) {
    return same_ignoring_case(d.name, "script-src");
  });
  if (script == directives.end()) {
    directives.push_back({"script-src", {}});
    // push_back can reallocate the vector and invalidate iterators, so the position is taken
    // again.
    script = directives.end() - 1;
  }
  std::vector<std::string>& sources = script->sources;
  if (std::none_of(sources.begin(), sources.end(),
                   [](const std::string& s) { return same_ignoring_case(s, "'self'"); })) {
    sources.push_back("'self'");
  }
  for (std::string_view digest : digests) {
    // Compared exactly, since the base64 in a digest is case-sensitive. Searching the growing list
    // also drops a digest given twice.
    if (std::find(sources.begin(), sources.end(), digest) == sources.end()) {
      sources.emplace_back(digest);
    }
  }
  return write_policy(directives);
}

}  // namespace tindrel
