#pragma once

// Where the engine's discovery file lives: "Tindrel/engine.json" inside the
// per-user configuration directory.

#include <filesystem>
#include <optional>
#include <string>

namespace tindrel::engine {

enum class Platform { macos, xdg };

#ifdef __APPLE__
inline constexpr Platform kThisPlatform = Platform::macos;
#else
inline constexpr Platform kThisPlatform = Platform::xdg;
#endif

// macOS: HOME/Library/Application Support. XDG: $XDG_CONFIG_HOME when set and
// non-empty, else HOME/.config. Without a home directory (and, on XDG, without
// XDG_CONFIG_HOME): ".".
std::filesystem::path configuration_directory(Platform platform,
                                              const std::optional<std::string>& home,
                                              const std::optional<std::string>& xdg_config_home);

// HOME when set and non-empty, else the user database's entry for the real uid.
std::optional<std::string> home_directory();

// configuration_directory for this platform and environment, then Tindrel/engine.json.
std::filesystem::path discovery_file_path();

}  // namespace tindrel::engine
