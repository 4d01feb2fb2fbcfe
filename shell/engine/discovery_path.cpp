/*
 * Works out where the discovery file should be, without checking that it exists. The choice of
 * directory depends only on its arguments, so either platform's rules can be run on any system;
 * discovery_file_path supplies the real environment.
 */
#include "shell/engine/discovery_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tindrel::engine {
namespace {

std::optional<std::string> non_empty_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> user_database_home() {
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  while (true) {
    passwd entry{};
    passwd* found = nullptr;
    int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the entry did not fit. From 4096 bytes the buffer doubles at most eight times,
    // to 1 MiB; a further ERANGE counts as no home directory.
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') {
      return std::nullopt;
    }
    // The entry's strings lie inside buffer, so the path is copied out before the buffer is
    // destroyed.
    return std::string(found->pw_dir);
  }
}

}  // namespace

std::filesystem::path configuration_directory(Platform platform,
                                              const std::optional<std::string>& home,
                                              const std::optional<std::string>& xdg_config_home) {
  if (platform == Platform::macos) {
    if (!home || home->empty()) return ".";
    return std::filesystem::path(*home) / "Library" / "Application Support";
  }
  // Checked before home, so a missing home directory does not matter when this is set.
  if (xdg_config_home && !xdg_config_home->empty()) return *xdg_config_home;
  if (!home || home->empty()) return ".";
  return std::filesystem::path(*home) / ".config";
}

std::optional<std::string> home_directory() {
  if (auto home = non_empty_variable("HOME")) return home;
  return user_database_home();
}

std::filesystem::path discovery_file_path() {
  std::optional<std::string> xdg;
  if (kThisPlatform == Platform::xdg) xdg = non_empty_variable("XDG_CONFIG_HOME");
  return configuration_directory(kThisPlatform, home_directory(), xdg) / "Tindrel" / "engine.json";
}

}  // namespace tindrel::engine
