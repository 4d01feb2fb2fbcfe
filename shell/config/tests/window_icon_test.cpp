#include "shell/config/window_icon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace tindrel {
namespace {

// Decodes the committed PNG with ImageMagick, the tool that drew it.
std::vector<std::uint8_t> decode_png_as_rgba(const std::string& path) {
  std::string command = "convert '" + path + "' -depth 8 rgba:-";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::uint8_t> bytes;
  if (!pipe) return bytes;
  std::uint8_t buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

TEST(DefaultWindowIcon, is_the_32_pixel_png_as_rgba) {
  std::span<const std::uint8_t> icon = default_window_icon_rgba();
  ASSERT_EQ(icon.size(), 4096u);
  std::vector<std::uint8_t> decoded =
      decode_png_as_rgba(TINDREL_SOURCE_DIR "/icons/production/32x32.png");
  ASSERT_EQ(decoded.size(), 4096u) << "convert could not decode the PNG";
  EXPECT_TRUE(std::equal(icon.begin(), icon.end(), decoded.begin()));
  // A corner lies outside the rounded square: transparent, so alpha is really there.
  EXPECT_EQ(icon[3], 0);
}

}  // namespace
}  // namespace tindrel
