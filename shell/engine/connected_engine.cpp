/*
 * Makes one attempt as a chain of checks that stops at the first failure, with the network probe
 * last, so a missing record or another build type costs no request.
 */
#include "shell/engine/connected_engine.h"

#include "shell/engine/engine_responds.h"
#include "shell/engine/read_discovery.h"

namespace tindrel::engine {

asio::awaitable<std::optional<EngineConnection>> connected_engine(
    std::chrono::milliseconds probe_bound) {
  auto record = read_discovery();
  if (!record) co_return std::nullopt;
  if (record->buildType != kRequiredBuildType) co_return std::nullopt;
  if (!co_await engine_responds(*record, probe_bound)) co_return std::nullopt;
  co_return std::move(record).value();
}

}  // namespace tindrel::engine
