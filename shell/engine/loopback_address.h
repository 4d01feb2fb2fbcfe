#pragma once

#include <string_view>

namespace tindrel::engine {

// Whether the URL names a host of this machine's loopback: an IPv4 address in
// 127.0.0.0/8, the IPv6 address ::1, or "localhost". The host is taken the way
// the probe's HTTP client reads the URL; a URL with user information or a
// backslash, which a browser may read as another host, is refused outright.
bool names_loopback_host(std::string_view url);

}  // namespace tindrel::engine
