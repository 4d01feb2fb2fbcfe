#pragma once

// The probe: is there a live engine behind this record?

#include <asio/awaitable.hpp>
#include <chrono>
#include <string>

#include "shell/engine/engine_connection.h"

namespace tindrel::engine {

// An engine that accepts and never answers must not hold an attempt open for
// long: no probe waits longer than this.
inline constexpr std::chrono::milliseconds kProbeTimeLimit{1000};

// The address without any trailing "/", then "/v1/operations".
std::string probe_url(const std::string& address);

// GET probe_url with the record's bearer token, directly (no proxy, no
// redirect), with a fresh HTTP client; true only for a 2xx status within
// `bound`. The body is never read. The transfer runs on the caller's executor
// and holds no thread while it waits, so probes cannot starve the pool that
// the other tasks share.
asio::awaitable<bool> engine_responds(const EngineConnection& connection,
                                      std::chrono::milliseconds bound = kProbeTimeLimit);

}  // namespace tindrel::engine
