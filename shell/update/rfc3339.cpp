/*
 * Checks a date-time by fixed positions up to the seconds, then by a moving index through the
 * optional fraction to the zone. Digit groups go through one bounds-checked helper, and ranges are
 * tested once the numbers are known. Trailing text is refused because the zone has to end where
 * the text ends.
 */
#include "shell/update/rfc3339.h"

namespace tindrel::update {
namespace {

// Reads exactly `count` digits at `at`.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

bool is_rfc3339_date_time(std::string_view text) {
  int year, month, day, hour, minute, second;
  // Date, T, time and a closing Z take 20 characters, so this size test makes the fixed indexes up
  // to 19 valid.
  if (!digits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' ||
      !digits(text, 5, 2, month) || text[7] != '-' || !digits(text, 8, 2, day)) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
  if (text[10] != 'T' && text[10] != 't') return false;
  if (!digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) ||
      text[16] != ':' || !digits(text, 17, 2, second)) {
    return false;
  }
  // 60 is a leap second.
  if (hour > 23 || minute > 59 || second > 60) return false;
  std::size_t at = 19;
  if (text[at] == '.') {
    const std::size_t first = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == first) return false;
  }
  if (at == text.size()) return false;
  if (text[at] == 'Z' || text[at] == 'z') return at + 1 == text.size();
  if (text[at] != '+' && text[at] != '-') return false;
  int offset_hour, offset_minute;
  // A numeric offset such as +05:30 takes six characters from its sign; the length is compared
  // first so that text[at + 3] exists.
  return at + 6 == text.size() && digits(text, at + 1, 2, offset_hour) && text[at + 3] == ':' &&
         digits(text, at + 4, 2, offset_minute) && offset_hour <= 23 && offset_minute <= 59;
}

}  // namespace tindrel::update
