#include "shell/engine/connected_engine.h"

#include "shell/engine/engine_responds.h"
#include "shell/engine/read_discovery.h"

namespace tindrel::engine {

std::optional<EngineConnection> connected_engine() {
  auto record = read_discovery();
  if (!record) return std::nullopt;
  if (record->buildType != kRequiredBuildType) return std::nullopt;
  if (!engine_responds(*record)) return std::nullopt;
  return std::move(record).value();
}

}  // namespace tindrel::engine
