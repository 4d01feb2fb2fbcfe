#pragma once

#include <optional>

#include "shell/engine/engine_connection.h"

namespace tindrel::engine {

inline constexpr const char* kRequiredBuildType = "production";

// One connect attempt: the discovery record, exactly as read, when it names a
// production engine that answers the probe; otherwise nothing. Why an attempt
// failed is dropped: every reason means "no engine yet".
std::optional<EngineConnection> connected_engine();

}  // namespace tindrel::engine
