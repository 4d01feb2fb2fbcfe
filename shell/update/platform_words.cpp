#include "shell/update/platform_words.h"

namespace tindrel::update {

PlatformWords this_platform() {
#if defined(__APPLE__)
  constexpr const char* target = "darwin";
#elif defined(__linux__)
  constexpr const char* target = "linux";
#else
#error "no update target word for this operating system"
#endif
#if defined(__aarch64__)
  constexpr const char* arch = "aarch64";
#elif defined(__x86_64__)
  constexpr const char* arch = "x86_64";
#else
#error "no update arch word for this processor"
#endif
  // Every build ships in the .app layout (tools/bundle.sh writes it on Linux too).
  return PlatformWords{target, arch, "app", "app"};
}

std::vector<std::string> platform_keys(const PlatformWords& words) {
  return {words.target + "-" + words.arch + "-" + words.installer, words.target + "-" + words.arch};
}

}  // namespace tindrel::update
