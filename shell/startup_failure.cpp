#include "shell/startup_failure.h"

#include <unistd.h>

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
  _exit(status);
}

}  // namespace tindrel
