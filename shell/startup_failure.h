#pragma once

#include <string_view>

namespace tindrel {

inline constexpr int startup_failure_status = 101;

// Writes the one line to standard error and ends the process with status 101.
[[noreturn]] void exit_at_startup(std::string_view line);

// Ends the process at once with the status: tasks still suspended on the run
// time are abandoned, not joined.
[[noreturn]] void exit_now(int status);

}  // namespace tindrel
