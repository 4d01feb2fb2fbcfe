#include "shell/engine/engine_connection.h"

#include <nlohmann/json.hpp>

namespace tindrel::engine {

std::string to_json(const EngineConnection& connection) {
  nlohmann::ordered_json out;
  out["address"] = connection.address;
  out["buildType"] = connection.buildType;
  out["token"] = connection.token;
  // Text read from the discovery file is valid UTF-8 already; replacing keeps
  // a record built elsewhere from throwing here.
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tindrel::engine
