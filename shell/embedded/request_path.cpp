/*
 * Turns a request path into a decoded name, and the name into candidate asset keys. requested_name
 * comes first, and candidate_key then builds the key for each index from its result. Paths are
 * treated as text: "." and ".." segments are not resolved.
 */
#include "shell/embedded/request_path.h"

#include <algorithm>

#include "shell/embedded/utf8.h"

namespace tindrel {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode_utf8(std::string_view text) {
  // Nearly every request path is plain ASCII.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c != '%' && c > 0; })) {
    return std::string(text);
  }
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    int high = -1, low = -1;
    // Both digits must lie inside the text: in "/%2" the "%" is at 1, and 1 + 2 is not below 3, so
    // it is copied.
    if (text[i] == '%' && i + 2 < text.size()) {
      high = hex_value(text[i + 1]);
      low = hex_value(text[i + 2]);
    }
    if (high >= 0 && low >= 0) {
      bytes.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  // Repair waits until all escapes are decoded, since one character can span several, as in
  // "%C3%A9".
  return valid_utf8(bytes);
}

std::string requested_name(std::string_view request_path) {
  // Removed before decoding, so an encoded slash at the end stays: "/a%2F" becomes "a/".
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string decoded = percent_decode_utf8(request_path);
  if (!decoded.empty() && decoded.front() == '/') decoded.erase(0, 1);
  // "//" and "%2F" leave nothing either.
  if (decoded.empty()) return "index.html";
  return decoded;
}

std::string asset_key(std::string_view name) {
  if (name.starts_with('/')) return std::string(name);
  return "/" + std::string(name);
}

std::string candidate_key(std::string_view name, std::size_t index) {
  switch (index) {
    case 0:
      return asset_key(name);
    case 1:
      return asset_key(std::string(name) + ".html");
    case 2:
      return asset_key(std::string(name) + "/index.html");
    default:
      return "/index.html";
  }
}

}  // namespace tindrel
