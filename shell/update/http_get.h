#pragma once

// One GET over HTTPS with libcurl, the whole body kept in memory up to a
// bound the caller names.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/base/result.h"

namespace tindrel::update {

struct TlsTrust {
  // PEM roots; empty means the system's store.
  std::string ca_roots_pem;
  bool accept_invalid_certs = false;
  bool accept_invalid_hostnames = false;
  // Plain http is refused unless this is set.
  bool allow_plain_http = false;
};

struct HttpRequest {
  std::string url;
  std::string accept;
  // The most body bytes kept: an announced or streamed body beyond it fails
  // the request before it costs more memory than this.
  std::uint64_t body_limit = 0;
  TlsTrust trust;
};

struct HttpReply {
  long status = 0;
  std::string body;
  // Set when the status arrived but the body broke off.
  std::optional<std::string> body_error;
};

// After each chunk of the body: its length, and the whole length when the
// reply has a usable Content-Length.
using ChunkProgress = std::function<void(std::size_t chunk, std::optional<std::uint64_t> total)>;

// Fails when no status arrived at all (no connection, TLS refused, reset),
// and when the body is larger than the request's limit.
Result<HttpReply> http_get(const HttpRequest& request, const ChunkProgress& progress = {});

// The host of `url` when it lies under the reserved name .invalid, which
// never resolves (RFC 6761): http_get fails for it without asking the
// resolver, which would send the query off this machine.
std::optional<std::string> reserved_invalid_host(const std::string& url);

// "The response from {url} is larger than {limit} bytes, the most the updater
// takes.": a body over the limit, announced or streamed.
std::string body_too_large(const std::string& url, std::uint64_t limit);

// What every request says of itself.
std::string user_agent();

}  // namespace tindrel::update
