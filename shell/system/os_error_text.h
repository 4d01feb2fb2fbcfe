#pragma once

#include <string>

namespace tindrel::system {

// The operating system's description of an errno value ("No such file or directory").
std::string os_error_text(int error_number);

}  // namespace tindrel::system
