#pragma once

#include <string_view>

namespace tindrel::update {

// A full RFC 3339 date-time: date, "T", time with optional fraction, and "Z"
// or a numeric offset; days checked against their month (leap years too).
bool is_rfc3339_date_time(std::string_view text);

}  // namespace tindrel::update
