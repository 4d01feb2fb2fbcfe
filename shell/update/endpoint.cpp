/*
 * Fills the placeholders of a configured endpoint with the running version and the platform words,
 * and parses only the finished text.
 */
#include "shell/update/endpoint.h"

#include <array>
#include <utility>

namespace tindrel::update {
namespace {

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  // The search resumes behind the inserted value, so a value that contains its own placeholder is
  // not expanded again and the loop ends.
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

std::string percent_encode_version(std::string_view version) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : version) {
    const auto byte = static_cast<unsigned char>(c);
    // Working on the unsigned byte keeps both table indexes within 0 to 15, where a negative char
    // would not. "1.0.0+5" becomes "1.0.0%2B5", as "+" is 0x2B.
    if (byte <= 0x1F || byte == '+' || byte >= 0x7F) {
      encoded += '%';
      encoded += hex[byte >> 4];
      encoded += hex[byte & 0x0F];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

Result<Url> expand_endpoint(const Url& endpoint, std::string_view current_version,
                            const PlatformWords& words) {
  const std::string version = percent_encode_version(current_version);
  // Only the version is encoded; the platform words go in unchanged.
  const std::array<std::pair<std::string_view, std::string_view>, 4> values{{
      {"current_version", version},
      {"target", words.target},
      {"arch", words.arch},
      {"bundle_type", words.bundle_type},
  }};
  std::string text = endpoint.text;
  for (const auto& [name, value] : values) {
    replace_all(text, "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  for (const auto& [name, value] : values) {
    replace_all(text, "{{" + std::string(name) + "}}", value);
  }
  return parse_url(text);
}

}  // namespace tindrel::update
