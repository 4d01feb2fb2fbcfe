#pragma once

#include <string>
#include <vector>

namespace tindrel {

// Assembles the shell and runs it until the application quits; ends the
// process itself (0 on quit, 101 when it cannot start). `arguments` are the
// command line less the program name, kept for a restart.
[[noreturn]] void run(std::vector<std::string> arguments);

}  // namespace tindrel
