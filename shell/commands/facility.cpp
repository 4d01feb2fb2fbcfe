/*
 * Looks up facilities and their commands by exact, case-sensitive name with linear searches.
 */
#include "shell/commands/facility.h"

#include <algorithm>

namespace tindrel::commands {

bool Facility::implements(std::string_view command) const {
  return std::find(commands.begin(), commands.end(), command) != commands.end();
}

void FacilityRegistry::add(Facility facility) { facilities_.push_back(std::move(facility)); }

const Facility* FacilityRegistry::find(std::string_view name) const {
  auto found = std::find_if(facilities_.begin(), facilities_.end(),
                            [&](const Facility& facility) { return facility.name == name; });
  // The pointer goes into the vector, so a later add() may leave it dangling. Of two facilities
  // with one name, the first added is found.
  return found == facilities_.end() ? nullptr : &*found;
}

}  // namespace tindrel::commands
