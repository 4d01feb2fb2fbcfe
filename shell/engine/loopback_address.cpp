#include "shell/engine/loopback_address.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <strings.h>

#include <memory>
#include <string>

namespace tindrel::engine {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

bool is_loopback_host(const std::string& host) {
  if (strcasecmp(host.c_str(), "localhost") == 0) return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    in6_addr address{};
    const std::string inner = host.substr(1, host.size() - 2);
    return inet_pton(AF_INET6, inner.c_str(), &address) == 1 && IN6_IS_ADDR_LOOPBACK(&address);
  }
  // Dotted quad only; the client writes other IPv4 forms out as one.
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
  return (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace

bool names_loopback_host(std::string_view url) {
  // The page reads the address too, with a browser's URL rules: a backslash
  // or user information could put the two readers on different hosts.
  if (url.find_first_of(std::string_view("\0\\@", 3)) != std::string_view::npos) return false;
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed) return false;
  const std::string text(url);
  if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;

  char* zone = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_ZONEID, &zone, 0) == CURLUE_OK) {
    curl_free(zone);
    return false;  // a scoped address names an interface, not just this machine
  }
  char* raw_host = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &raw_host, 0) != CURLUE_OK) return false;
  std::unique_ptr<char, TextDeleter> host(raw_host);
  return is_loopback_host(host.get());
}

}  // namespace tindrel::engine
