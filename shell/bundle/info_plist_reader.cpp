/*
 * Looks up one string in an XML property list by first parsing the whole text into a tree of
 * elements and then walking the top-level dict in pairs. The parser moves a single cursor forward
 * through the text, and the first problem ends the work with a message. The lookup begins only
 * after the whole document has parsed, so damage after the wanted key still makes it fail.
 */
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "shell/bundle/info_plist.h"

namespace tindrel {
namespace {

// Owns its strings and children, so the tree stays valid after the parser is gone. A vector of the
// still incomplete type is allowed since C++17.
struct Element {
  std::string name;
  std::vector<Element> children;
  // Character data directly inside this element, entities decoded.
  std::string text;
};

// Deep enough for any real Info.plist; keeps a hostile file from exhausting the stack.
constexpr int kMaximumDepth = 128;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes from 0x80 up are accepted so that UTF-8 names pass without being decoded. The cast matters
// because char may be signed, which would make those bytes negative.
bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

bool only_space(std::string_view text) {
  for (char c : text) {
    if (!is_space(c)) return false;
  }
  return true;
}

// Writes one to four bytes by size of the code. For 0xE9, the top bits give 0xC0 | 3 = 0xC3 and
// the low six give 0x80 | 0x29 = 0xA9. The caller has already refused surrogates and codes above
// 0x10FFFF.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A recursive descent parser over text it does not own, so the text must outlive it. The methods
// share position_ and leave it just after what they consumed. Where a method returns an optional
// Failure, nullopt means success.
class Parser {
 public:
  explicit Parser(std::string_view xml) : xml_(xml) {}

  // Takes the parts in order: byte order mark, XML declaration, comments with at most one DOCTYPE,
  // the root element, then trailing comments. It starts from the current cursor, so call it once
  // per parser.
  Result<Element> document() {
    if (starts_with("\xEF\xBB\xBF")) position_ += 3;
    if (starts_with("<?xml")) {
      if (!skip_past("?>")) return problem("the XML declaration is not closed");
    }
    bool seen_doctype = false;
    while (true) {
      skip_space();
      if (starts_with("<!--")) {
        if (!skip_comment()) return problem("a comment is not closed");
      } else if (starts_with("<!DOCTYPE") && !seen_doctype) {
        // A second DOCTYPE no longer enters this branch. It reaches element(), which refuses it
        // because '!' cannot start a name.
        seen_doctype = true;
        std::size_t end = xml_.find('>', position_);
        // An internal subset could define entities; a plist never needs one.
        if (end == std::string_view::npos) return problem("the DOCTYPE is not closed");
        if (xml_.substr(position_, end - position_).find('[') != std::string_view::npos) {
          return problem("the DOCTYPE has an internal subset");
        }
        position_ = end + 1;
      } else {
        break;
      }
    }
    if (!starts_with("<")) return problem("the root element is missing");
    Element root;
    if (auto failure = element(root, 0)) return *failure;
    while (true) {
      skip_space();
      if (starts_with("<!--")) {
        if (!skip_comment()) return problem("a comment is not closed");
      } else {
        break;
      }
    }
    if (position_ != xml_.size()) return problem("there is content after the root element");
    return root;
  }

 private:
  // Expects the cursor on '<' and fills in the element up to and including its closing tag,
  // calling itself for each child.
  std::optional<Failure> element(Element& out, int depth) {
    // The root has depth 0, so 129 nested levels pass and the next one is refused.
    if (depth > kMaximumDepth) return problem("elements are nested too deeply");
    ++position_;  // '<'
    out.name = name();
    if (out.name.empty()) return problem("an element has no name");
    if (auto failure = attributes()) return failure;
    // An empty element ends here with no text and no children, just as if it had been opened and
    // closed at once.
    if (starts_with("/>")) {
      position_ += 2;
      return std::nullopt;
    }
    if (!starts_with(">")) return problem("the tag <" + out.name + "> is not closed");
    ++position_;
    while (true) {
      if (position_ >= xml_.size()) return problem("<" + out.name + "> is not closed");
      // Longer markers are tested before the shorter ones they begin with. A test for a bare '<'
      // placed first would take closing tags, comments and CDATA for child elements.
      if (starts_with("</")) {
        position_ += 2;
        std::string closing = name();
        skip_space();
        // Space is allowed after the closing name but not before it, since name() would then
        // return an empty string that cannot match.
        if (closing != out.name || !starts_with(">")) {
          return problem("<" + out.name + "> is closed by </" + closing + ">");
        }
        ++position_;
        return std::nullopt;
      }
      if (starts_with("<!--")) {
        if (!skip_comment()) return problem("a comment is not closed");
      } else if (starts_with("<![CDATA[")) {
        position_ += 9;
        std::size_t end = xml_.find("]]>", position_);
        if (end == std::string_view::npos) return problem("a CDATA section is not closed");
        // Copied as it stands, without decoding: &amp; inside CDATA stays five characters.
        out.text += xml_.substr(position_, end - position_);
        position_ = end + 3;
      } else if (starts_with("<!") || starts_with("<?")) {
        return problem("unexpected markup inside <" + out.name + ">");
      } else if (starts_with("<")) {
        out.children.emplace_back();
        // The reference from back() stays valid during the call, because the recursion adds only
        // to the child's own list.
        if (auto failure = element(out.children.back(), depth + 1)) return failure;
      } else if (auto failure = character_data(out.text)) {
        return failure;
      }
    }
  }

  // Checks the form of the attributes and drops them, as the lookup needs only names and text. The
  // cursor stops on the end of the tag, so that element() can tell an empty element from an
  // opening one.
  std::optional<Failure> attributes() {
    while (true) {
      // Remembered before the end of the tag is tested: a tag may close without a space, but
      // a="1"b="2" is refused at b.
      bool spaced = skip_space();
      if (starts_with(">") || starts_with("/>")) return std::nullopt;
      if (!spaced) return problem("attributes must be separated by spaces");
      if (name().empty()) return problem("an attribute has no name");
      skip_space();
      if (!starts_with("=")) return problem("an attribute has no value");
      ++position_;
      skip_space();
      if (position_ >= xml_.size() || (xml_[position_] != '"' && xml_[position_] != '\'')) {
        return problem("an attribute value is not quoted");
      }
      char quote = xml_[position_++];
      // Only the same kind of quote ends the value, so the other kind may appear inside it.
      std::size_t end = xml_.find(quote, position_);
      if (end == std::string_view::npos) return problem("an attribute value is not closed");
      if (xml_.substr(position_, end - position_).find('<') != std::string_view::npos) {
        return problem("an attribute value holds '<'");
      }
      position_ = end + 1;
    }
  }

  // Stops at '<' or at the end of the text and leaves both to element(). The caller has ruled out
  // both at the start, so each call moves the cursor or fails.
  std::optional<Failure> character_data(std::string& out) {
    while (position_ < xml_.size() && xml_[position_] != '<') {
      char c = xml_[position_];
      if (c != '&') {
        out += c;
        ++position_;
        continue;
      }
      std::size_t end = xml_.find(';', position_);
      // The distance counts the '&' but not the ';', so up to nine characters fit between them.
      // The longest plain hexadecimal reference, &#x10FFFF;, has eight. The limit stops a stray
      // '&' from pairing with a distant ';'.
      if (end == std::string_view::npos || end - position_ > 10) {
        return problem("an '&' does not start an entity");
      }
      std::string_view entity = xml_.substr(position_ + 1, end - position_ - 1);
      // The cursor moves first, so a refusal below reports the byte after the ';'.
      position_ = end + 1;
      if (entity == "lt") {
        out += '<';
      } else if (entity == "gt") {
        out += '>';
      } else if (entity == "amp") {
        // Decoded characters are not scanned again, so &amp;lt; yields the four characters &lt;
        // and not '<'.
        out += '&';
      } else if (entity == "quot") {
        out += '"';
      } else if (entity == "apos") {
        out += '\'';
      } else if (entity.size() > 1 && entity[0] == '#') {
        std::optional<std::uint32_t> code = character_reference(entity.substr(1));
        if (!code)
          return problem("the character reference &" + std::string(entity) + "; is invalid");
        append_utf8(out, *code);
      } else {
        return problem("the entity &" + std::string(entity) + "; is unknown");
      }
    }
    return std::nullopt;
  }

  // Takes what follows the '#': both "65" and "x41" give 65. Only a lower-case x marks
  // hexadecimal, as in XML, while the digits may be of either case.
  static std::optional<std::uint32_t> character_reference(std::string_view digits) {
    int base = 10;
    if (!digits.empty() && digits[0] == 'x') {
      base = 16;
      digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    std::uint32_t code = 0;
    for (char c : digits) {
      int value;
      if (c >= '0' && c <= '9') {
        value = c - '0';
      } else if (base == 16 && c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
      } else if (base == 16 && c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
      } else {
        return std::nullopt;
      }
      code = code * base + value;
      // Tested after each digit, so the next step reaches at most 0x10FFFF * 16 + 15 and cannot
      // overflow 32 bits, however many leading zeros there are.
      if (code > 0x10FFFF) return std::nullopt;
    }
    // These are the characters XML 1.0 permits: three control characters, then everything except
    // surrogates, 0xFFFE and 0xFFFF. The upper bound was enforced in the loop.
    bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code < 0xD800) ||
                   (code >= 0xE000 && code != 0xFFFE && code != 0xFFFF);
    if (!allowed) return std::nullopt;
    return code;
  }

  // Returns an empty string, without moving, when the cursor is not on a name character. Callers
  // turn that into a failure.
  std::string name() {
    std::size_t start = position_;
    while (position_ < xml_.size() && is_name_character(xml_[position_])) ++position_;
    return std::string(xml_.substr(start, position_ - start));
  }

  // The result says whether any space was there, which attributes() needs to insist on separators.
  bool skip_space() {
    std::size_t start = position_;
    while (position_ < xml_.size() && is_space(xml_[position_])) ++position_;
    return position_ != start;
  }

  bool skip_comment() { return skip_past("-->"); }

  // Leaves the cursor alone when the end is not found, so the message points at the start of the
  // unclosed part.
  bool skip_past(std::string_view end) {
    std::size_t found = xml_.find(end, position_);
    if (found == std::string_view::npos) return false;
    position_ = found + end.size();
    return true;
  }

  bool starts_with(std::string_view prefix) const {
    return xml_.substr(position_).starts_with(prefix);
  }

  Failure problem(const std::string& reason) const {
    return fail("The Info.plist is malformed at byte " + std::to_string(position_) + ": " + reason +
                ".");
  }

  std::string_view xml_;
  std::size_t position_ = 0;
};

// A <key> is not in this set, so two keys in a row are refused rather than read as a pair.
const std::set<std::string, std::less<>> kValueElements = {
    "string", "integer", "real", "true", "false", "date", "data", "array", "dict"};

Failure malformed(const std::string& reason) {
  return fail("The Info.plist is malformed: " + reason + ".");
}

}  // namespace

Result<std::string> info_plist_string(std::string_view xml, std::string_view key) {
  Result<Element> root = Parser(xml).document();
  if (!root) return root.error();
  if (root->name != "plist") return malformed("the root element is <" + root->name + ">");
  if (root->children.size() != 1 || root->children[0].name != "dict" || !only_space(root->text)) {
    return malformed("<plist> must hold exactly one <dict>");
  }
  const Element& dict = root->children[0];
  if (!only_space(dict.text)) return malformed("the <dict> holds text outside its entries");
  // The loop below reads children i and i + 1, so an odd count would run past the end.
  if (dict.children.size() % 2 != 0) return malformed("a <key> in the <dict> has no value");

  std::set<std::string, std::less<>> keys;
  const Element* found = nullptr;
  for (std::size_t i = 0; i < dict.children.size(); i += 2) {
    const Element& key_element = dict.children[i];
    const Element& value = dict.children[i + 1];
    if (key_element.name != "key" || !key_element.children.empty()) {
      return malformed("the <dict> has <" + key_element.name + "> where a <key> belongs");
    }
    if (!kValueElements.contains(value.name)) {
      return malformed("the key " + key_element.text + " has an unknown value <" + value.name +
                       ">");
    }
    if (!keys.insert(key_element.text).second) {
      return malformed("the key " + key_element.text + " appears twice");
    }
    // The scan continues after a match, so a repeated key or a bad entry further on still fails.
    // The pointer stays valid because the tree is not changed.
    if (key_element.text == key) found = &value;
  }
  if (found == nullptr) return fail("The Info.plist has no " + std::string(key) + ".");
  // An empty string element passes and gives an empty result; what is acceptable as a value is
  // left to the caller.
  if (found->name != "string" || !found->children.empty()) {
    return fail("The Info.plist value of " + std::string(key) + " is not a string.");
  }
  return found->text;
}

}  // namespace tindrel
