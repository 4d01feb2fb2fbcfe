#include "shell/commands/facilities/command_table.h"
#include "shell/commands/facilities/facilities.h"

namespace tindrel::commands {

Facility resources_facility(std::shared_ptr<FacilityState> state) {
  return table_facility(
      "resources", {
                       CommandEntry{"close",
                                    [state](const Arguments& arguments) -> Result<nlohmann::json> {
                                      Result<std::int64_t> rid =
                                          arguments.integer("rid", 0, UINT32_MAX);
                                      if (!rid) return rid.error();
                                      if (auto closed = state->resources.close(*rid); !closed)
                                        return closed.error();
                                      return nlohmann::json(nullptr);
                                    },
                                    nullptr},
                   });
}

}  // namespace tindrel::commands
