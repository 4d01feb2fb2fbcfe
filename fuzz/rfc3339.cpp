// Release dates in the update server's manifest. Checked against a reader
// written differently: a pattern for the shape, then the calendar.
#include <regex>
#include <string>

#include "fuzz/fuzz_input.h"
#include "shell/update/rfc3339.h"

namespace {

bool reference(const std::string& text) {
  static const std::regex shape(
      "([0-9]{4})-([0-9]{2})-([0-9]{2})[Tt]([0-9]{2}):([0-9]{2}):([0-9]{2})(\\.[0-9]+)?"
      "([Zz]|[+-]([0-9]{2}):([0-9]{2}))");
  std::smatch m;
  if (!std::regex_match(text, m, shape)) return false;
  auto number = [&](int group) { return std::stoi(m[group].str()); };
  const int year = number(1), month = number(2), day = number(3);
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
  const int month_days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day > month_days[month - 1]) return false;
  if (number(4) > 23 || number(5) > 59 || number(6) > 60) return false;
  if (m[9].matched && (number(9) > 23 || number(10) > 59)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The pattern engine recurses per character; dates are short.
  if (size > 256) return 0;
  std::string_view text = tindrel::fuzz::as_text(data, size);
  tindrel::fuzz::require(
      tindrel::update::is_rfc3339_date_time(text) == reference(std::string(text)),
      "both readers agree");
  return 0;
}
