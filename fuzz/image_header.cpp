// The header reader decides, before any decoder runs, which decoder gets the
// bytes and whether the picture is small enough to make. The input is the
// image file.
#include <cstdint>
#include <span>

#include "fuzz/fuzz_input.h"
#include "shell/commands/facilities/image_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tindrel::commands;
  constexpr std::uint64_t limit = 1024 * 1024;
  const std::span<const std::uint8_t> bytes(data, size);
  tindrel::Result<ImageHeader> header = read_image_header(bytes);
  tindrel::Result<ImageHeader> checked = check_image_header(bytes, limit);
  if (!header) {
    tindrel::fuzz::require(!checked, "a header that cannot be read is never accepted");
    return 0;
  }
  tindrel::fuzz::require(header->width > 0 && header->height > 0, "a read size names pixels");
  tindrel::fuzz::require(header->decoded_pixels >= header->width * header->height,
                         "the decoder makes at least the picture");
  const bool fits = header->width * header->height <= limit && header->decoded_pixels <= 4 * limit;
  tindrel::fuzz::require(static_cast<bool>(checked) == fits,
                         "the check holds the size to the limit");
  return 0;
}
