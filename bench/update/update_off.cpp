// The start-up benchmark's reference: the same app with the update task's body taken out.
// Linked before the update library, this definition is the one the setup hook calls.
#include "shell/update/update_task.h"

namespace tindrel::update {

void check_for_update(const AppHandle&) {}

}  // namespace tindrel::update
