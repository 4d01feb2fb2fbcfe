/*
 * Awaits engine_connect and passes its error on unchanged, or turns the connection into text with
 * to_json.
 */
#include "shell/engine_command.h"

#include "shell/engine/engine_connect.h"

namespace tindrel {

asio::awaitable<Result<std::string>> engine_connect_reply(AppHandle app) {
  Result<engine::EngineConnection> connection = co_await engine::engine_connect(std::move(app));
  if (!connection) co_return connection.error();
  co_return engine::to_json(*connection);
}

}  // namespace tindrel
