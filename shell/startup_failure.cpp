#include "shell/startup_failure.h"

#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define TINDREL_CHECK_LEAKS_AT_EXIT
#endif
#endif

#include <cstdio>
#include <string>

namespace tindrel {

void exit_at_startup(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  exit_now(startup_failure_status);
}

void exit_now(int status) {
  std::fflush(nullptr);
#ifdef TINDREL_CHECK_LEAKS_AT_EXIT
  // _exit skips the leak check of a sanitizer build, so it is made here.
  __lsan_do_leak_check();
#endif
  _exit(status);
}

}  // namespace tindrel
