#pragma once

#include <string_view>

namespace tindrel::update {

// The standard reason phrase of an HTTP status, or "<unknown status code>".
std::string_view reason_phrase(long status);

}  // namespace tindrel::update
