/*
 * Converts between bytes and base64 text. Decoding checks symbols, then length, then the unused
 * bits at the end, so a text with several faults reports the first of these. Encoding pads with
 * "=" and leaves unused bits zero, which is the form the decoder accepts.
 */
#include "shell/update/base64.h"

#include <cstdint>

namespace tindrel::update {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of alphabet: 0 to 63, or -1 for any other character, "=" included.
int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Shows the character as its unsigned byte value, so unprintable input stays readable in the
// message.
std::string symbol_text(char c, std::size_t offset) {
  return std::to_string(static_cast<unsigned char>(c)) + ", offset " + std::to_string(offset);
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  std::size_t padding = 0;
  // Takes off at most two "="; a third one, as in "A===", is left among the symbols and reported
  // as invalid padding.
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  const std::size_t symbols = text.size() - padding;
  for (std::size_t i = 0; i < symbols; ++i) {
    if (value_of(text[i]) < 0) {
      if (text[i] == '=') return fail("Invalid padding.");
      return fail("Invalid symbol " + symbol_text(text[i], i) + ".");
    }
  }
  if (text.size() % 4 != 0) return fail("Invalid input length.");

  std::string bytes;
  bytes.reserve(symbols * 3 / 4);
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    // held counts the bits not yet written out. For "TWE=" the values 19, 22, 4 bring it to 6,
    // then 12 (writes M, leaves 4), then 10 (writes a, leaves 2). Older bits drop off the top of
    // the unsigned word once they have been written.
    bits = (bits << 6) | static_cast<std::uint32_t>(value_of(text[i]));
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes += static_cast<char>((bits >> held) & 0xFF);
    }
  }
  // The bits the last symbol carries beyond the last byte must be zero, or two
  // texts would decode to the same bytes.
  if (held > 0 && (bits & ((1u << held) - 1)) != 0) {
    return fail("Invalid last symbol " + symbol_text(text[symbols - 1], symbols - 1) + ".");
  }
  return bytes;
}

std::string encode_base64(std::string_view bytes) {
  std::string text;
  // Four characters for each started group of three bytes: 4 bytes give 6 / 3 * 4 = 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Bytes missing from the last group stay zero here, and "=" takes the place of the characters
    // they would have filled.
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    text += alphabet[(group >> 18) & 63];
    text += alphabet[(group >> 12) & 63];
    text += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
  }
  return text;
}

}  // namespace tindrel::update
