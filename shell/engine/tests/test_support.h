#pragma once

// Shared by the engine-link tests: a private HOME per test, small file
// helpers, and waiting for an end state instead of sleeping a fixed time.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tindrel::engine::testing {

// A fresh directory as HOME, with XDG_CONFIG_HOME=HOME/.config; both variables
// are put back and the directory removed when it goes.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path discovery_file() const { return path_ / ".config/Tindrel/engine.json"; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> saved_home_;
  std::optional<std::string> saved_xdg_;
};

// Sets (or with nullopt unsets) a variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, std::optional<std::string> value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

void write_file(const std::filesystem::path& path, const std::string& content);
std::string read_file(const std::filesystem::path& path);

// Polls until the condition holds or the bound passes; true when it held.
bool wait_for(const std::function<bool()>& condition,
              std::chrono::milliseconds bound = std::chrono::seconds(15));

std::optional<std::string> variable(const char* name);

// The first executable "node" on PATH.
std::optional<std::filesystem::path> find_node();

}  // namespace tindrel::engine::testing
