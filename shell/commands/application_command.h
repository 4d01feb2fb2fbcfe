#pragma once

// The application's own commands. There is one, "engine_connect"; it runs as
// its own task on the run time and answers the page from the main thread.

#include <asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <string>

#include "shell/async/run_time.h"
#include "shell/base/app_handle.h"
#include "shell/commands/command_reply.h"
#include "shell/engine/early_connect.h"

namespace tindrel::commands {

inline constexpr std::string_view engine_connect_command = "engine_connect";

// The JSON text of the connection, or the failure text.
using EngineConnectTask = std::function<asio::awaitable<Result<std::string>>(AppHandle app)>;

// engine_connect with its connection written out as the page's JSON reply.
asio::awaitable<Result<std::string>> engine_connect_reply(AppHandle app);

// engine_connect_reply, except that the first call takes over the connect
// begun at start (engine/early_connect.h).
EngineConnectTask engine_connect_joining(std::shared_ptr<engine::EarlyConnect> early);

struct ApplicationCommands {
  AppHandle app;
  async::RunTime* run_time;
  EngineConnectTask engine_connect = engine_connect_reply;
};

// Only compares the name and starts the task: nothing else on the main thread.
bool handle_application_command(const ApplicationCommands& commands, const std::string& name,
                                const CommandReply& reply);

}  // namespace tindrel::commands
