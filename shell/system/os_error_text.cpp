#include "shell/system/os_error_text.h"

#include <cstring>

namespace tindrel::system {

std::string os_error_text(int error_number) {
  char buffer[256];
  // GNU strerror_r: returns either buffer or a static string.
  return ::strerror_r(error_number, buffer, sizeof buffer);
}

}  // namespace tindrel::system
