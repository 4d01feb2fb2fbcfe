#pragma once

#include <asio/awaitable.hpp>

#include <string>

#include "shell/base/app_handle.h"
#include "shell/base/result.h"

namespace tindrel {

// engine_connect with its connection written out as the page's JSON reply.
asio::awaitable<Result<std::string>> engine_connect_reply(AppHandle app);

}  // namespace tindrel
