#include "shell/platform/platform.h"
#include "shell/system/child_environment.h"

namespace tindrel::platform {

void prepare_process() {
  if (TINDREL_ACCELERATED_COMPOSITING) return;
  // Without compositing the window never takes GL buffers from the web
  // process, yet WebKit opens a GL display in this process to describe them:
  // on Mesa that loads the whole driver and LLVM, about 13 MB of this
  // process's own memory for nothing. WebKit reads these two only from the
  // environment: no buffer sharing, and no GPU device to hand over.
  system::set_for_this_process("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  system::set_for_this_process("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null");
}

}  // namespace tindrel::platform
