#include "shell/commands/facilities/image_header.h"

#include <algorithm>
#include <array>
#include <string>

namespace tindrel::commands {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Reads past the end answer 0: each caller checks the length it needs first.
std::uint32_t big_endian(Bytes bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

std::uint32_t little_endian(Bytes bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

bool starts_with(Bytes bytes, std::size_t at, std::string_view prefix) {
  if (bytes.size() < at + prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};

Failure damaged(ImageFormat format) {
  return fail("The " + std::string(format_name(format).name) + " image's header is damaged.");
}

struct Size {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

Result<ImageHeader> sized(ImageFormat format, Size size, std::uint64_t decoded_pixels = 0) {
  if (size.width == 0 || size.height == 0) return damaged(format);
  const std::uint64_t pixels = size.width * size.height;
  return ImageHeader{format, size.width, size.height, std::max(decoded_pixels, pixels)};
}

// Width and height of the IHDR chunk, which must come first.
Result<Size> png_size(Bytes bytes, std::size_t at) {
  if (bytes.size() < at + 24 || !starts_with(bytes, at + 12, "IHDR"))
    return damaged(ImageFormat::png);
  const std::uint32_t width = big_endian(bytes, at + 16, 4);
  const std::uint32_t height = big_endian(bytes, at + 20, 4);
  // The format allows at most 2^31 - 1 either way.
  if (width > INT32_MAX || height > INT32_MAX) return damaged(ImageFormat::png);
  return Size{width, height};
}

Result<ImageHeader> png(Bytes bytes) {
  Result<Size> size = png_size(bytes, 0);
  if (!size) return size.error();
  return sized(ImageFormat::png, *size);
}

bool is_start_of_frame(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The segments before the first frame, each with its length, up to the frame header.
Result<ImageHeader> jpeg(Bytes bytes) {
  std::size_t at = 2;
  while (true) {
    if (at >= bytes.size() || bytes[at] != 0xFF) return damaged(ImageFormat::jpeg);
    while (at < bytes.size() && bytes[at] == 0xFF) ++at;
    if (at >= bytes.size()) return damaged(ImageFormat::jpeg);
    const std::uint8_t marker = bytes[at++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    // The picture's data or its end, and no frame header seen.
    if (marker == 0xD9 || marker == 0xDA) return damaged(ImageFormat::jpeg);
    if (at + 2 > bytes.size()) return damaged(ImageFormat::jpeg);
    const std::uint32_t length = big_endian(bytes, at, 2);
    if (length < 2) return damaged(ImageFormat::jpeg);
    if (is_start_of_frame(marker)) {
      if (length < 7 || at + 7 > bytes.size()) return damaged(ImageFormat::jpeg);
      // A height of 0 is given later in the data: too late to refuse it.
      return sized(ImageFormat::jpeg, {big_endian(bytes, at + 5, 2), big_endian(bytes, at + 3, 2)});
    }
    at += length;
  }
}

// Skips a run of sub-blocks ending in an empty one; false when cut short.
bool skip_sub_blocks(Bytes bytes, std::size_t& at) {
  while (at < bytes.size()) {
    const std::size_t size = bytes[at++];
    if (size == 0) return true;
    at += size;
  }
  return false;
}

// The decoder draws every frame on a canvas of the screen's size, widened
// to hold frames that reach past it.
Result<ImageHeader> gif(Bytes bytes) {
  if (bytes.size() < 13) return damaged(ImageFormat::gif);
  Size canvas{little_endian(bytes, 6, 2), little_endian(bytes, 8, 2)};
  const std::uint8_t flags = bytes[10];
  std::size_t at = 13;
  if (flags & 0x80) at += 3u << ((flags & 7) + 1);
  std::uint64_t frames = 0;
  while (at < bytes.size()) {
    const std::uint8_t block = bytes[at++];
    if (block == 0x21) {
      ++at;  // the extension's label
      if (!skip_sub_blocks(bytes, at)) break;
    } else if (block == 0x2C) {
      if (at + 9 > bytes.size()) break;
      const std::uint64_t right = little_endian(bytes, at, 2) + little_endian(bytes, at + 4, 2);
      const std::uint64_t bottom =
          little_endian(bytes, at + 2, 2) + little_endian(bytes, at + 6, 2);
      canvas = {std::max(canvas.width, right), std::max(canvas.height, bottom)};
      const std::uint8_t frame_flags = bytes[at + 8];
      at += 9;
      if (frame_flags & 0x80) at += 3u << ((frame_flags & 7) + 1);
      ++at;  // the code size
      ++frames;
      if (!skip_sub_blocks(bytes, at)) break;
    } else {
      break;  // the trailer, or bytes the decoder stops at too
    }
  }
  return sized(ImageFormat::gif, canvas,
               std::max<std::uint64_t>(frames, 1) * canvas.width * canvas.height);
}

// Of a bitmap's information header at `at`; `halved` for an icon's, which
// counts the mask's rows too.
Result<Size> bitmap_size(Bytes bytes, std::size_t at, ImageFormat format, bool halved) {
  if (bytes.size() < at + 4) return damaged(format);
  const std::uint32_t header = little_endian(bytes, at, 4);
  std::int64_t width = 0;
  std::int64_t height = 0;
  if (header == 12) {
    if (bytes.size() < at + 8) return damaged(format);
    width = static_cast<std::int16_t>(little_endian(bytes, at + 4, 2));
    height = static_cast<std::int16_t>(little_endian(bytes, at + 6, 2));
  } else if (header >= 40) {
    if (bytes.size() < at + 12) return damaged(format);
    width = static_cast<std::int32_t>(little_endian(bytes, at + 4, 4));
    height = static_cast<std::int32_t>(little_endian(bytes, at + 8, 4));
  } else {
    return damaged(format);
  }
  // Rows stored top down count negative.
  if (height < 0) height = -height;
  if (halved) height /= 2;
  if (width <= 0 || height <= 0) return damaged(format);
  return Size{static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)};
}

Result<ImageHeader> bmp(Bytes bytes) {
  Result<Size> size = bitmap_size(bytes, 14, ImageFormat::bmp, false);
  if (!size) return size.error();
  return sized(ImageFormat::bmp, *size);
}

// The decoder picks one of the icons: the largest one counts, by what its
// own header says (a PNG or a bitmap) where it is there, by the directory
// otherwise.
Result<ImageHeader> ico(Bytes bytes) {
  const std::uint32_t count = bytes.size() >= 6 ? little_endian(bytes, 4, 2) : 0;
  if (count == 0 || bytes.size() < 6 + 16 * static_cast<std::size_t>(count)) {
    return damaged(ImageFormat::ico);
  }
  Size largest;
  for (std::size_t entry = 6; entry < 6 + 16 * static_cast<std::size_t>(count); entry += 16) {
    Size size{bytes[entry] ? bytes[entry] : 256u, bytes[entry + 1] ? bytes[entry + 1] : 256u};
    const std::size_t offset = little_endian(bytes, entry + 12, 4);
    if (offset < bytes.size()) {
      Result<Size> stated = starts_with(bytes, offset, png_signature)
                                ? png_size(bytes, offset)
                                : bitmap_size(bytes, offset, ImageFormat::ico, true);
      if (!stated) return stated.error();
      size = {std::max(size.width, stated->width), std::max(size.height, stated->height)};
    }
    if (size.width * size.height > largest.width * largest.height) largest = size;
  }
  return sized(ImageFormat::ico, largest);
}

// The first chunk says which of the three kinds of WebP it is.
Result<ImageHeader> webp(Bytes bytes) {
  if (bytes.size() < 30) return damaged(ImageFormat::webp);
  if (starts_with(bytes, 12, "VP8 ")) {
    if (!starts_with(bytes, 23, "\x9d\x01\x2a")) return damaged(ImageFormat::webp);
    return sized(ImageFormat::webp,
                 {little_endian(bytes, 26, 2) & 0x3FFF, little_endian(bytes, 28, 2) & 0x3FFF});
  }
  if (starts_with(bytes, 12, "VP8L")) {
    if (bytes[20] != 0x2F) return damaged(ImageFormat::webp);
    const std::uint32_t bits = little_endian(bytes, 21, 4);
    return sized(ImageFormat::webp, {(bits & 0x3FFF) + 1u, ((bits >> 14) & 0x3FFF) + 1u});
  }
  if (starts_with(bytes, 12, "VP8X")) {
    return sized(ImageFormat::webp,
                 {little_endian(bytes, 24, 3) + 1u, little_endian(bytes, 27, 3) + 1u});
  }
  return damaged(ImageFormat::webp);
}

std::string formats_read() {
  std::string text;
  const std::size_t count = std::size(image_formats);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += i + 1 == count ? " or " : ", ";
    text += image_formats[i].name;
  }
  return text;
}

}  // namespace

const ImageFormatName& format_name(ImageFormat format) {
  for (const ImageFormatName& known : image_formats) {
    if (known.format == format) return known;
  }
  return image_formats[0];
}

Result<ImageHeader> read_image_header(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, 0, png_signature)) return png(bytes);
  if (starts_with(bytes, 0, "\xff\xd8\xff")) return jpeg(bytes);
  if (starts_with(bytes, 0, "GIF87a") || starts_with(bytes, 0, "GIF89a")) return gif(bytes);
  if (starts_with(bytes, 0, std::string_view("\0\0\1\0", 4))) return ico(bytes);
  if (starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "WEBP")) return webp(bytes);
  if (starts_with(bytes, 0, "BM")) return bmp(bytes);
  return fail("The bytes are no " + formats_read() + " image.");
}

Result<ImageHeader> check_image_header(std::span<const std::uint8_t> bytes,
                                       std::uint64_t max_pixels) {
  Result<ImageHeader> header = read_image_header(bytes);
  if (!header) return header;
  if (header->width * header->height > max_pixels) {
    return fail("The image is larger than " + std::to_string(max_pixels) + " pixels.");
  }
  // Frames of an animation, each drawn whole.
  if (header->decoded_pixels > 4 * max_pixels) {
    return fail("The image's pictures together are larger than " + std::to_string(4 * max_pixels) +
                " pixels.");
  }
  return header;
}

}  // namespace tindrel::commands
