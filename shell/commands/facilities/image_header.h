#pragma once

// The image formats a page may hand over for icons, told apart by their
// first bytes, and the picture's size as each format's header states it:
// enough to refuse an image before any of its pixels exist.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "shell/base/result.h"

namespace tindrel::commands {

enum class ImageFormat { png, jpeg, gif, ico, webp, bmp };

struct ImageFormatName {
  ImageFormat format;
  // As the page reads it.
  std::string_view name;
  // The desktop's decoder of the format.
  std::string_view decoder;
};

inline constexpr ImageFormatName image_formats[] = {
    {ImageFormat::png, "PNG", "png"},    {ImageFormat::jpeg, "JPEG", "jpeg"},
    {ImageFormat::gif, "GIF", "gif"},    {ImageFormat::ico, "ICO", "ico"},
    {ImageFormat::webp, "WebP", "webp"}, {ImageFormat::bmp, "BMP", "bmp"},
};

const ImageFormatName& format_name(ImageFormat format);

struct ImageHeader {
  ImageFormat format = ImageFormat::png;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  // The pixels the decoder makes on its way, more than width × height where
  // the file holds several pictures (the frames of a GIF, the icons of an
  // ICO).
  std::uint64_t decoded_pixels = 0;
};

// The format from the signature and the size from the header; refuses any
// other format and a header that is cut short or names no size.
Result<ImageHeader> read_image_header(std::span<const std::uint8_t> bytes);

// read_image_header, then the size held against the limit.
Result<ImageHeader> check_image_header(std::span<const std::uint8_t> bytes,
                                       std::uint64_t max_pixels);

}  // namespace tindrel::commands
