/*
 * Turns arbitrary bytes into well-formed UTF-8 in one pass from left to right. The outer loop asks
 * the validator about each position and copies well-formed stretches in one piece, once an invalid
 * subpart or the end of input cuts them off.
 */
#include "shell/embedded/utf8.h"

namespace tindrel {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at `at`, or 0 when invalid. On
// failure `valid_prefix` is how many bytes form the maximal invalid subpart.
std::size_t sequence_length(std::string_view s, std::size_t at, std::size_t& valid_prefix) {
  auto byte = [&](std::size_t i) -> unsigned { return static_cast<unsigned char>(s[i]); };
  unsigned lead = byte(at);
  std::size_t length;
  unsigned low = 0x80, high = 0xBF;  // range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The narrowed second byte bars overlong forms after E0 and F0, surrogates after ED, and
    // values past U+10FFFF after F4.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    valid_prefix = 1;
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    std::size_t i = at + k;
    bool ok = i < s.size() && byte(i) >= (k == 1 ? low : 0x80) && byte(i) <= (k == 1 ? high : 0xBF);
    if (!ok) {
      // E2 82 41 fails at k = 2, so E2 82 becomes one replacement and 41 is examined afresh as a
      // lead byte.
      valid_prefix = k;
      return 0;
    }
  }
  return length;
}

}  // namespace

std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t run_start = 0, i = 0;
  while (i < bytes.size()) {
    std::size_t invalid = 0;
    std::size_t length = sequence_length(bytes, i, invalid);
    if (length) {
      i += length;
      continue;
    }
    out.append(bytes.substr(run_start, i - run_start));
    out.append(replacement);
    i += invalid;
    run_start = i;
  }
  out.append(bytes.substr(run_start));
  return out;
}

}  // namespace tindrel
