#pragma once

#include <filesystem>
#include <string_view>

#include "shell/system/file_steps.h"

namespace tindrel::update {

// The gzip-compressed tar archive, read from memory 32768 bytes at a time,
// unpacked into `into` with its first path component dropped. An entry the
// rules refuse fails the whole unpacking; what was written stays for the
// caller to remove.
system::StepOutcome unpack_archive(std::string_view archive, const std::filesystem::path& into);

}  // namespace tindrel::update
