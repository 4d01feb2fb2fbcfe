// The icon containers are written byte by byte by icons/make-icons.sh, so their
// headers are checked here against the PNGs they carry.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector instead of an error, so the size and length
// checks in the tests are what report a missing icon.
Bytes read_icon(const std::string& name) {
  std::ifstream file(TINDREL_SOURCE_DIR "/icons/production/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), {});
}

// Does no bounds check, so at + 3 must lie inside b. The bytes 00 00 01 00 give 256.
std::uint32_t big_endian(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
         std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Walks from the last byte down so that b[at] ends up lowest: 04 00 with width 2 gives 4. A width
// above 4 would shift bytes out of the result.
std::uint32_t little_endian(const Bytes& b, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | b[at + i];
  return value;
}

// Checks an 8-bit RGBA PNG of the given size at `at`.
void expect_rgba_png(const Bytes& b, std::size_t at, std::uint32_t size, const std::string& what) {
  static const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The fields read below end at byte 25: 8 signature bytes, 8 of chunk length and type, then
  // width at 16, height at 20, depth at 24 and colour type at 25. A failed ASSERT leaves this
  // function alone; the calling test carries on.
  ASSERT_GE(b.size(), at + 26) << what;
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), b.begin() + at)) << what;
  EXPECT_EQ(big_endian(b, at + 16), size) << what << " width";
  EXPECT_EQ(big_endian(b, at + 20), size) << what << " height";
  EXPECT_EQ(b[at + 24], 8) << what << " bit depth";
  EXPECT_EQ(b[at + 25], 6) << what << " colour type RGBA";
}

TEST(IconFiles, pngs_have_their_sizes_in_rgba) {
  expect_rgba_png(read_icon("32x32.png"), 0, 32, "32x32.png");
  expect_rgba_png(read_icon("128x128.png"), 0, 128, "128x128.png");
  expect_rgba_png(read_icon("128x128@2x.png"), 0, 256, "128x128@2x.png");
}

TEST(IconFiles, icns_holds_the_128_and_256_pngs) {
  Bytes icns = read_icon("icon.icns");
  ASSERT_GE(icns.size(), 8u);
  EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
  // The length in the header counts the whole file, including the 8 header bytes themselves.
  EXPECT_EQ(big_endian(icns, 4), icns.size());
  struct Entry {
    const char* type;
    std::uint32_t size;
    const char* source;
  };
  std::size_t at = 8;
  for (const Entry& e : {Entry{"ic07", 128, "128x128.png"}, Entry{"ic08", 256, "128x128@2x.png"}}) {
    ASSERT_LE(at + 8, icns.size()) << e.type;
    EXPECT_EQ(std::string(icns.begin() + at, icns.begin() + at + 4), e.type);
    std::uint32_t length = big_endian(icns, at + 4);
    expect_rgba_png(icns, at + 8, e.size, e.type);
    Bytes png = read_icon(e.source);
    // An entry's length includes its own 8-byte header, so a 1000-byte PNG is stored with 1008,
    // and adding the length to at lands on the next entry.
    EXPECT_EQ(length, 8 + png.size()) << e.type;
    EXPECT_TRUE(std::equal(png.begin(), png.end(), icns.begin() + at + 8)) << e.type;
    at += length;
  }
  EXPECT_EQ(at, icns.size());
}

TEST(IconFiles, ico_directory_points_at_rgba_pngs) {
  Bytes ico = read_icon("icon.ico");
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(little_endian(ico, 0, 2), 0u);
  EXPECT_EQ(little_endian(ico, 2, 2), 1u);  // an icon, not a cursor
  std::uint32_t count = little_endian(ico, 4, 2);
  ASSERT_EQ(count, 4u);
  // Image data starts right after the 6-byte header and the 16-byte records, at byte 70 for four
  // entries.
  std::size_t expected_offset = 6 + 16 * count;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t record = 6 + 16 * i;
    // The size field is one byte and cannot hold 256, so the format writes 0 for it.
    std::uint32_t size = ico[record] == 0 ? 256 : ico[record];
    EXPECT_EQ(ico[record + 1], ico[record]) << "square entry " << i;
    EXPECT_EQ(little_endian(ico, record + 6, 2), 32u) << "bits per pixel of entry " << i;
    std::uint32_t length = little_endian(ico, record + 8, 4);
    std::uint32_t offset = little_endian(ico, record + 12, 4);
    EXPECT_EQ(offset, expected_offset) << "entry " << i;
    ASSERT_LE(offset + length, ico.size());
    expect_rgba_png(ico, offset, size, "ico entry " + std::to_string(i));
    // Each image must begin where the one before it ended, so gaps, overlaps and reordering all
    // fail, and the last end must be the file size.
    expected_offset = offset + length;
  }
  EXPECT_EQ(expected_offset, ico.size());
}

}  // namespace
