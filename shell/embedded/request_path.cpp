#include "shell/embedded/request_path.h"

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
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    int high = -1, low = -1;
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
  return valid_utf8(bytes);
}

std::string requested_name(std::string_view request_path) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string decoded = percent_decode_utf8(request_path);
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

std::string asset_key(std::string_view name) {
  if (name.starts_with('/')) return std::string(name);
  return "/" + std::string(name);
}

std::array<std::string, 4> candidate_keys(std::string_view request_path) {
  std::string name = requested_name(request_path);
  return {asset_key(name), asset_key(name + ".html"), asset_key(name + "/index.html"),
          asset_key("index.html")};
}

}  // namespace tindrel
