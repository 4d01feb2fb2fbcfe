/*
 * Compresses one file in memory with a single Brotli call, after picking the encoder mode from the
 * suffix of the file's key. The mode tunes the encoder for a kind of data, so a key with an
 * unlisted suffix still compresses, in generic mode.
 */
#include "tools/embed/compress.h"

#include <brotli/encode.h>

#include <algorithm>
#include <array>

namespace tindrel::embed {
namespace {

// The suffix match is case-sensitive: "/a.css" gets text mode, "/a.CSS" generic.
BrotliEncoderMode mode_for(std::string_view key) {
  constexpr std::array<std::string_view, 8> text{".html", ".js",  ".mjs", ".css",
                                                 ".json", ".svg", ".txt", ".map"};
  constexpr std::array<std::string_view, 4> font{".woff2", ".woff", ".ttf", ".otf"};
  auto ends_with_any = [&](auto& list) {
    return std::any_of(list.begin(), list.end(),
                       [&](std::string_view e) { return key.ends_with(e); });
  };
  if (ends_with_any(text)) return BROTLI_MODE_TEXT;
  if (ends_with_any(font)) return BROTLI_MODE_FONT;
  return BROTLI_MODE_GENERIC;
}

}  // namespace

Result<std::string> brotli_compress(std::string_view key, std::string_view bytes) {
  std::string out(std::max<std::size_t>(BrotliEncoderMaxCompressedSize(bytes.size()), 64), '\0');
  // Goes in as the buffer's capacity and comes back as the number of bytes written, which the
  // string is then cut to.
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, mode_for(key), bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return fail("Brotli could not compress " + std::string(key) + ".");
  }
  out.resize(size);
  return out;
}

}  // namespace tindrel::embed
