#include "shell/engine/loopback_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>

#include <string>

#include "shell/config/url.h"

namespace tindrel::engine {
namespace {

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
  if (url.find_first_of("\\@") != std::string_view::npos) return false;
  Result<Url> parsed = parse_url(url);
  if (!parsed) return false;
  // A scoped address names an interface, not just this machine.
  if (parsed->zone_id) return false;
  return is_loopback_host(parsed->host);
}

}  // namespace tindrel::engine
