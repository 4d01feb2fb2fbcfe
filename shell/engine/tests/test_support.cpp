/*
 * Gives tests scratch files, polling and environment variables that are put back afterwards.
 * TempHome and ScopedVariable both save the old value through variable and return it through
 * restore, which tells an unset variable from an empty one. The environment belongs to the whole
 * process, so nested objects must end in reverse order to bring back the first values.
 */
#include "shell/engine/tests/test_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace tindrel::engine::testing {
namespace fs = std::filesystem;

// Copies the text, because the pointer from getenv may not survive a later setenv.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<fs::path> find_node() {
  // Without PATH the stream is empty and the loop ends at once with nothing found.
  std::istringstream path(variable("PATH").value_or(""));
  for (std::string directory; std::getline(path, directory, ':');) {
    fs::path candidate = fs::path(directory) / "node";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

static void restore(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

// The old values are read before anything changes. If making the directory fails, the exception
// leaves both variables as they were.
TempHome::TempHome() : saved_home_(variable("HOME")), saved_xdg_(variable("XDG_CONFIG_HOME")) {
  std::string pattern = (fs::temp_directory_path() / "engine-link-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // mkdtemp creates the directory for its owner alone; this widens it to 0755.
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  ::setenv("HOME", path_.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (path_ / ".config").c_str(), 1);
}

TempHome::~TempHome() {
  restore("HOME", saved_home_);
  restore("XDG_CONFIG_HOME", saved_xdg_);
  // With an error code remove_all reports a failed removal here instead of throwing out of the
  // destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// name_ is declared before saved_ and so is filled first; the parameter has been moved from by the
// time variable is called.
ScopedVariable::ScopedVariable(std::string name, std::optional<std::string> value)
    : name_(std::move(name)), saved_(variable(name_.c_str())) {
  restore(name_, value);
}

ScopedVariable::~ScopedVariable() { restore(name_, saved_); }

void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// A file that cannot be opened reads as an empty string, which the process check on /proc depends
// on.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The condition is tested before the clock, so it gets at least one try even with a zero bound.
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace tindrel::engine::testing
