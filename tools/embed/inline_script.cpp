/*
 * Scans HTML in one forward pass for the text of a script element that has no src attribute. The
 * main loop jumps from one "<" to the next, steps over comments, reads each opening tag to its
 * real end, and skips the text of elements whose content is not markup. A second inline script, an
 * unfinished tag or a missing closing tag ends the scan with a failure. The result is a view into
 * the caller's HTML, so that buffer must outlive it.
 */
#include "tools/embed/inline_script.h"

#include <algorithm>

namespace tindrel::embed {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The prefix must already be lower-case, because only the text's characters are lowered before
// comparing.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                    [](char p, char t) { return p == lower(t); });
}

std::size_t find_ignoring_case(std::string_view text, std::string_view needle, std::size_t from) {
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (starts_with_ignoring_case(text.substr(i), needle)) return i;
  }
  return std::string_view::npos;
}

struct OpeningTag {
  std::size_t end;  // just past the closing '>'
  bool has_src;
};

// Reads the attributes of a tag from just after its name.
std::optional<OpeningTag> read_opening_tag(std::string_view html, std::size_t at) {
  bool has_src = false;
  while (at < html.size()) {
    char c = html[at];
    if (c == '>') return OpeningTag{at + 1, has_src};
    if (is_space(c) || c == '/') {
      ++at;
      continue;
    }
    // The name may come out empty when a stray "=" stands first; the "=" is then consumed below,
    // so the loop still moves forward.
    std::size_t name_start = at;
    while (at < html.size() && !is_space(html[at]) && html[at] != '=' && html[at] != '>' &&
           html[at] != '/') {
      ++at;
    }
    std::string_view name = html.substr(name_start, at - name_start);
    // The length check keeps longer names such as "srcset" from counting as src.
    if (name.size() == 3 && starts_with_ignoring_case(name, "src")) has_src = true;
    while (at < html.size() && is_space(html[at])) ++at;
    // An attribute without a value, such as "defer": `at` already stands on whatever follows it.
    if (at >= html.size() || html[at] != '=') continue;
    ++at;
    while (at < html.size() && is_space(html[at])) ++at;
    if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
      std::size_t close = html.find(html[at], at + 1);
      // A quoted value may contain ">", so without its closing quote the end of the tag cannot be
      // known.
      if (close == std::string_view::npos) return std::nullopt;
      at = close + 1;
    } else {
      while (at < html.size() && !is_space(html[at]) && html[at] != '>') ++at;
    }
  }
  return std::nullopt;
}

// The end of the element's text: "</name" followed by a space, "/" or ">".
std::size_t find_closing_tag(std::string_view html, std::string_view name, std::size_t from) {
  std::string closing = "</" + std::string(name);
  for (std::size_t at = from;
       (at = find_ignoring_case(html, closing, at)) != std::string_view::npos; ++at) {
    std::size_t after = at + closing.size();
    // The character after the name decides: "</script >" closes a script, while "</scripty>" does
    // not and the search goes on one character later.
    if (after < html.size() &&
        (is_space(html[after]) || html[after] == '/' || html[after] == '>')) {
      return at;
    }
  }
  return std::string_view::npos;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

Result<std::optional<std::string_view>> find_inline_script(std::string_view html) {
  std::optional<std::string_view> found;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string_view::npos) {
    std::string_view rest = html.substr(at);
    if (rest.starts_with("<!--")) {
      std::size_t close = html.find("-->", at + 4);
      if (close == std::string_view::npos) break;
      at = close + 3;
      continue;
    }
    // Closing tags, a doctype and a bare "<" in text all land here and are passed over.
    if (rest.size() < 2 || !is_letter(rest[1])) {
      ++at;
      continue;
    }
    std::size_t name_end = at + 1;
    while (name_end < html.size() && !is_space(html[name_end]) && html[name_end] != '>' &&
           html[name_end] != '/') {
      ++name_end;
    }
    std::string name(html.substr(at + 1, name_end - at - 1));
    // Lowered once, so the comparisons below and the search for the closing tag can rely on it.
    for (char& c : name) c = lower(c);
    // Attributes are read for every tag, so a "<script>" inside a quoted value is no element.
    std::optional<OpeningTag> tag = read_opening_tag(html, name_end);
    if (!tag) return fail("A <" + name + "> tag is not closed.");
    at = tag->end;
    // Raw text: nothing inside these elements is markup.
    if (name == "script" || name == "style" || name == "textarea" || name == "title") {
      std::size_t close = find_closing_tag(html, name, tag->end);
      if (close == std::string_view::npos) {
        return fail("A <" + name + "> element has no closing tag.");
      }
      if (name == "script" && !tag->has_src) {
        if (found) {
          return fail("The page has more than one inline script; at most one is admitted.");
        }
        found = html.substr(tag->end, close - tag->end);
      }
      // Resumes just past "</name". For "<script>x</script>" the tag ends at 8, the text is one
      // character, close is 9, and the scan goes on at 17, the final ">".
      at = close + 2 + name.size();
    }
  }
  return found;
}

}  // namespace tindrel::embed
