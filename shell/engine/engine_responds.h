#pragma once

// The probe: is there a live engine behind this record?

#include <chrono>
#include <string>

#include "shell/engine/engine_connection.h"

namespace tindrel::engine {

// An engine that accepts and never answers must not hold an attempt open for
// long: the probe gives up after this and counts as not responding.
inline constexpr std::chrono::milliseconds kProbeTimeLimit{1000};

// The address without any trailing "/", then "/v1/operations".
std::string probe_url(const std::string& address);

// GET probe_url with the record's bearer token, directly (no proxy, no
// redirect), with a fresh HTTP client; true only for a 2xx status. The body is
// never read.
bool engine_responds(const EngineConnection& connection);

}  // namespace tindrel::engine
