#include "shell/system/background_priority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace tindrel::system {

void lower_this_thread_priority() {
  // On Linux the nice value belongs to the thread, not to the whole process.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
}

}  // namespace tindrel::system
