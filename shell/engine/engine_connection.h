#pragma once

// Where a running engine listens, what kind of build it is, and the token it
// demands. Read from the discovery file and handed to the page unchanged.

#include <string>

namespace tindrel::engine {

struct EngineConnection {
  std::string address;
  std::string buildType;
  std::string token;

  bool operator==(const EngineConnection&) const = default;
};

// {"address":…,"buildType":…,"token":…}: exactly these members in this order,
// no white space; the reply the page receives.
std::string to_json(const EngineConnection& connection);

}  // namespace tindrel::engine
