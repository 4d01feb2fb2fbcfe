#include "shell/embedded/decompress.h"

#include <brotli/decode.h>

namespace tindrel {

std::optional<std::string> decompress(const EmbeddedFile& file) {
  // A stream that would decode to more than recorded fails for want of room.
  std::string bytes(file.size, '\0');
  std::size_t decoded = bytes.size();
  BrotliDecoderResult result = BrotliDecoderDecompress(
      file.brotli.size(), reinterpret_cast<const std::uint8_t*>(file.brotli.data()), &decoded,
      reinterpret_cast<std::uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.size) return std::nullopt;
  return bytes;
}

}  // namespace tindrel
