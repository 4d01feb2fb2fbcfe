#include <gio/gio.h>

#include "shell/platform/platform.h"

namespace tindrel::platform {

Result<void> open_url(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return Done{};
  Failure failure = fail(std::string("Could not open the address with the default application: ") +
                         (error ? error->message : "unknown error"));
  if (error) g_error_free(error);
  return failure;
}

}  // namespace tindrel::platform
