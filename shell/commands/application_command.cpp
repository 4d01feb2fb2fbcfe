/*
 * Runs the engine connection as a coroutine on the run time and hands its outcome to the page on
 * the main thread. handle_application_command spawns run_engine_connect, which awaits whichever
 * connect task was configured: a plain connect, or one that joins the connect already begun. Both
 * turn a connection into JSON text and pass a failure on as it is.
 */
#include "shell/commands/application_command.h"

#include "shell/engine/engine_connect.h"

namespace tindrel::commands {
namespace {

// The parameters are taken by value because the coroutine outlives the call that spawned it;
// references could dangle after the first suspension.
asio::awaitable<void> run_engine_connect(EngineConnectTask connect, AppHandle app,
                                         CommandReply reply) {
  Result<std::string> outcome = fail("Tindrel Engine connection failed.");
  try {
    outcome = co_await connect(app);
  } catch (const std::exception& error) {
    // The page must hear back whatever happens inside the task.
    outcome = fail(std::string("Tindrel Engine connection failed: ") + error.what());
  }
  app.run_on_main_thread([reply = std::move(reply), outcome = std::move(outcome)] {
    if (outcome) {
      reply->resolve(*outcome);
    } else {
      reject_with_text(reply, outcome.error().text);
    }
  });
}

asio::awaitable<Result<std::string>> joined_reply(std::shared_ptr<engine::EarlyConnect> early,
                                                  AppHandle app) {
  // The task is named rather than made inside the co_await: g++ 12 destroys
  // such temporaries twice.
  engine::ConnectTask connect = [app = std::move(app)] { return engine::engine_connect(app); };
  auto joined = engine::join_early_connect(std::move(early), std::move(connect));
  Result<engine::EngineConnection> connection = co_await std::move(joined);
  if (!connection) co_return connection.error();
  co_return engine::to_json(*connection);
}

}  // namespace

EngineConnectTask engine_connect_joining(std::shared_ptr<engine::EarlyConnect> early) {
  // The returned task can be called repeatedly, so early is copied, not moved, into each call, and
  // all calls share one EarlyConnect.
  return [early = std::move(early)](AppHandle app) { return joined_reply(early, std::move(app)); };
}

asio::awaitable<Result<std::string>> engine_connect_reply(AppHandle app) {
  Result<engine::EngineConnection> connection = co_await engine::engine_connect(std::move(app));
  if (!connection) co_return connection.error();
  co_return engine::to_json(*connection);
}

bool handle_application_command(const ApplicationCommands& commands, const std::string& name,
                                const CommandReply& reply) {
  // Byte for byte: no case folding, no trimming.
  if (name != engine_connect_command) return false;
  // True means the task was started, not that it succeeded; the reply comes later.
  commands.run_time->spawn(run_engine_connect(commands.engine_connect, commands.app, reply));
  return true;
}

}  // namespace tindrel::commands
