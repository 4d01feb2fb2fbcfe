// The address in the discovery file decides where the probe sends the token
// and where the page sends its requests. The input is the address; when the
// shell takes it for a loopback one, a browser's reading of its host (the
// WHATWG URL rules, as far as this small reader goes) must not name another.
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_input.h"
#include "shell/engine/loopback_address.h"

namespace {

enum class Host { loopback, elsewhere, unknown };

// One IPv4 label as a browser reads it: decimal, 0x hex or 0-led octal.
std::optional<std::uint64_t> ipv4_number(std::string label) {
  int base = 10;
  if (label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X')) {
    base = 16;
    label = label.substr(2);
  } else if (label.size() >= 2 && label[0] == '0') {
    base = 8;
    label = label.substr(1);
  }
  label.erase(0, std::min(label.find_first_not_of('0'), label.size()));
  if (label.empty()) return 0;
  if (label.size() > 12) return std::uint64_t{1} << 40;  // too large for any label
  std::uint64_t value = 0;
  for (char c : label) {
    int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : std::isxdigit(static_cast<unsigned char>(c))
                    ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                    : 99;
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

Host browser_host(std::string url) {
  // Leading and trailing controls and spaces go, tabs and line breaks anywhere.
  while (!url.empty() && static_cast<unsigned char>(url.front()) <= 0x20) url.erase(0, 1);
  while (!url.empty() && static_cast<unsigned char>(url.back()) <= 0x20) url.pop_back();
  std::string cleaned;
  for (char c : url) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
  }
  std::size_t colon = cleaned.find(':');
  if (colon == std::string::npos) return Host::unknown;
  std::string scheme = cleaned.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") return Host::unknown;
  std::size_t at = colon + 1;
  while (at < cleaned.size() && (cleaned[at] == '/' || cleaned[at] == '\\')) ++at;
  std::string authority = cleaned.substr(at, cleaned.find_first_of("/\\?#", at) - at);
  if (authority.find('@') != std::string::npos) return Host::unknown;
  std::string host = authority;
  if (!host.empty() && host[0] == '[') {
    host = host.substr(0, host.find(']') + 1);
    return host == "[::1]" ? Host::loopback : Host::unknown;
  }
  host = host.substr(0, host.find(':'));
  for (char& c : host) {
    if (c == '%' || static_cast<unsigned char>(c) >= 0x80) return Host::unknown;
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (host == "localhost") return Host::loopback;

  std::vector<std::string_view> labels;
  std::string_view rest = host;
  while (true) {
    std::size_t dot = rest.find('.');
    labels.push_back(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  if (labels.size() > 1 && labels.back().empty()) labels.pop_back();
  // A name whose last label is no number is a domain, and no domain but localhost is ours.
  if (labels.empty() || !ipv4_number(std::string(labels.back()))) return Host::elsewhere;
  if (labels.size() > 4) return Host::unknown;
  std::uint64_t address = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    std::optional<std::uint64_t> n = ipv4_number(std::string(labels[i]));
    if (!n) return Host::unknown;
    const bool last = i + 1 == labels.size();
    const unsigned bits = last ? 8 * (5 - labels.size()) : 8;
    if (*n >= (std::uint64_t{1} << bits)) return Host::unknown;
    address = last ? (address << bits) | *n : (address << 8) | *n;
  }
  return (address >> 24) == 127 ? Host::loopback : Host::elsewhere;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view url = tindrel::fuzz::as_text(data, size);
  if (!tindrel::engine::names_loopback_host(url)) return 0;
  tindrel::fuzz::require(browser_host(std::string(url)) != Host::elsewhere,
                         "an address taken for the loopback is the loopback to a browser too");
  return 0;
}
