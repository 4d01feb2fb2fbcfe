#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <optional>

#include "shell/engine/engine_connection.h"

namespace tindrel::engine {

inline constexpr const char* kRequiredBuildType = "production";

// One connect attempt: the discovery record, exactly as read, when it names a
// production engine that answers the probe within `probe_bound`; otherwise
// nothing. Why an attempt failed is dropped: every reason means "no engine yet".
asio::awaitable<std::optional<EngineConnection>> connected_engine(
    std::chrono::milliseconds probe_bound);

}  // namespace tindrel::engine
