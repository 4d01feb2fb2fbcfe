#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "shell/commands/facilities/image_budget.h"
#include "shell/commands/facilities/image_header.h"
#include "shell/commands/facilities/image_queue.h"

namespace tindrel::commands {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(std::string_view value) { return Bytes(value.begin(), value.end()); }

void put(Bytes& bytes, std::uint32_t value, int size, bool big) {
  for (int i = 0; i < size; ++i) {
    const int shift = 8 * (big ? size - 1 - i : i);
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes be(std::uint32_t value, int size) {
  Bytes bytes;
  put(bytes, value, size, true);
  return bytes;
}

Bytes le(std::uint32_t value, int size) {
  Bytes bytes;
  put(bytes, value, size, false);
  return bytes;
}

Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

Bytes png(std::uint32_t width, std::uint32_t height) {
  return text(std::string_view("\x89PNG\r\n\x1a\n", 8)) + be(13, 4) + text("IHDR") + be(width, 4) +
         be(height, 4) + Bytes{8, 6, 0, 0, 0};
}

Bytes jpeg(std::uint32_t width, std::uint32_t height) {
  // An application segment before the frame header, and a fill byte.
  return Bytes{0xFF, 0xD8, 0xFF, 0xE0} + be(6, 2) + text("JFIF") + Bytes{0xFF, 0xFF, 0xC2} +
         be(11, 2) + Bytes{8} + be(height, 2) + be(width, 2) + Bytes{1, 1, 0x11, 0};
}

// A frame of `width` × `height` at (left, top), with no pixels to speak of.
Bytes gif_frame(std::uint32_t left, std::uint32_t top, std::uint32_t width, std::uint32_t height) {
  return Bytes{0x21, 0xF9, 4, 0, 0, 0, 0, 0, 0x2C} + le(left, 2) + le(top, 2) + le(width, 2) +
         le(height, 2) + Bytes{0, 2, 1, 0, 0};
}

Bytes gif(std::uint32_t width, std::uint32_t height, const Bytes& frames) {
  // A global colour table of two colours.
  return text("GIF89a") + le(width, 2) + le(height, 2) + Bytes{0x80, 0, 0, 0, 0, 0, 255, 255, 255} +
         frames + Bytes{0x3B};
}

Bytes bmp(std::int32_t width, std::int32_t height) {
  return text("BM") + le(0, 4) + le(0, 4) + le(54, 4) + le(40, 4) +
         le(static_cast<std::uint32_t>(width), 4) + le(static_cast<std::uint32_t>(height), 4) +
         le(1, 2) + le(32, 2);
}

// One icon whose directory says `listed` pixels a side, with `data` at its offset.
Bytes ico(std::uint8_t listed, const Bytes& data) {
  return Bytes{0, 0, 1, 0} + le(1, 2) + Bytes{listed, listed, 0, 0} + le(1, 2) + le(32, 2) +
         le(static_cast<std::uint32_t>(data.size()), 4) + le(22, 4) + data;
}

Bytes webp(std::string_view chunk, const Bytes& data) {
  return text("RIFF") + le(100, 4) + text("WEBPVP8") + text(chunk) + le(20, 4) + data +
         Bytes(10, 0);
}

TEST(ImageHeader, reads_the_size_each_format_states_and_refuses_the_rest) {
  const std::string damaged_png = "The PNG image's header is damaged.";
  const std::string other = "The bytes are no PNG, JPEG, GIF, ICO, WebP or BMP image.";
  struct Case {
    std::string what;
    Bytes bytes;
    ImageFormat format;
    std::uint64_t width, height;
    std::string refusal;
  };
  const Case cases[] = {
      {"a PNG", png(40000, 40000), ImageFormat::png, 40000, 40000, ""},
      {"a PNG cut short", cut(png(1, 1), 20), ImageFormat::png, 0, 0, damaged_png},
      {"a PNG without width", png(0, 5), ImageFormat::png, 0, 0, damaged_png},
      {"a PNG wider than the format allows", png(0x80000000u, 1), ImageFormat::png, 0, 0,
       damaged_png},
      {"a progressive JPEG", jpeg(640, 480), ImageFormat::jpeg, 640, 480, ""},
      {"a JPEG whose data starts before its frame", Bytes{0xFF, 0xD8, 0xFF, 0xDA, 0, 2},
       ImageFormat::jpeg, 0, 0, "The JPEG image's header is damaged."},
      {"a JPEG with its height given later", jpeg(640, 0), ImageFormat::jpeg, 0, 0,
       "The JPEG image's header is damaged."},
      {"a GIF", gif(16, 8, gif_frame(0, 0, 16, 8)), ImageFormat::gif, 16, 8, ""},
      {"a GIF frame reaching past the screen", gif(16, 8, gif_frame(10, 0, 30000, 8)),
       ImageFormat::gif, 30010, 8, ""},
      {"an ICO of a bitmap", ico(16, le(40, 4) + le(16, 4) + le(32, 4)), ImageFormat::ico, 16, 16,
       ""},
      {"an ICO whose PNG is larger than listed", ico(0, png(40000, 40000)), ImageFormat::ico, 40000,
       40000, ""},
      {"an ICO of no icons", Bytes{0, 0, 1, 0, 0, 0}, ImageFormat::ico, 0, 0,
       "The ICO image's header is damaged."},
      {"a BMP stored top down", bmp(300, -200), ImageFormat::bmp, 300, 200, ""},
      {"a BMP of no width", bmp(0, 10), ImageFormat::bmp, 0, 0,
       "The BMP image's header is damaged."},
      {"a lossy WebP", webp(" ", Bytes{0, 0, 0, 0x9D, 1, 0x2A, 0x80, 0x02, 0xE0, 0x01}),
       ImageFormat::webp, 640, 480, ""},
      {"a lossless WebP", webp("L", Bytes{0x2F, 0x7F, 0xC0, 0x1D, 0}), ImageFormat::webp, 128, 120,
       ""},
      {"an extended WebP", webp("X", Bytes{0, 0, 0, 0, 0xFF, 0x0F, 0, 0xFF, 0x0F, 0}),
       ImageFormat::webp, 4096, 4096, ""},
      {"an SVG", text("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\"/>"),
       ImageFormat::png, 0, 0, other},
      {"a TIFF", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}, ImageFormat::png, 0, 0, other},
      {"nothing", Bytes{}, ImageFormat::png, 0, 0, other},
  };
  for (const Case& c : cases) {
    Result<ImageHeader> header = read_image_header(c.bytes);
    if (!c.refusal.empty()) {
      EXPECT_EQ(header ? std::string("read") : header.error().text, c.refusal) << c.what;
      continue;
    }
    ASSERT_TRUE(header) << c.what << ": " << header.error().text;
    EXPECT_EQ(header->format, c.format) << c.what;
    EXPECT_EQ(header->width, c.width) << c.what;
    EXPECT_EQ(header->height, c.height) << c.what;
  }
}

TEST(ImageHeader, refuses_more_pixels_than_allowed_before_any_exist) {
  constexpr std::uint64_t limit = 1024 * 1024;
  auto frames = [](int count) {
    Bytes all;
    for (int i = 0; i < count; ++i) all = all + gif_frame(0, 0, 1024, 1024);
    return all;
  };
  struct Case {
    std::string what;
    Bytes bytes;
    std::string refusal;
  };
  const Case cases[] = {
      {"the largest allowed", png(1024, 1024), ""},
      {"one row more", png(1024, 1025), "The image is larger than 1048576 pixels."},
      {"a header bomb", png(40000, 40000), "The image is larger than 1048576 pixels."},
      {"an icon holding a bomb", ico(16, png(40000, 40000)),
       "The image is larger than 1048576 pixels."},
      {"four frames of the largest", gif(1024, 1024, frames(4)), ""},
      {"five frames of the largest", gif(1024, 1024, frames(5)),
       "The image's pictures together are larger than 4194304 pixels."},
  };
  for (const Case& c : cases) {
    Result<ImageHeader> header = check_image_header(c.bytes, limit);
    EXPECT_EQ(header ? std::string() : header.error().text, c.refusal) << c.what;
  }
}

TEST(ImageBudget, takes_bytes_until_the_limit_and_gets_them_back_when_the_image_goes) {
  constexpr std::size_t mib = 1024 * 1024;
  auto budget = std::make_shared<ImageBudget>(4 * mib);
  Result<ImageReservation> first = ImageReservation::take(budget, 3 * mib);
  ASSERT_TRUE(first);
  std::shared_ptr<const platform::Image> image = within_budget({}, std::move(*first));
  EXPECT_EQ(budget->held(), 3 * mib);
  EXPECT_EQ(ImageReservation::take(budget, mib + 1).error().text,
            "The page's images would take more than 4 MiB; close some with plugin:resources|close "
            "first.");
  // A reservation not kept by an image goes back at once.
  EXPECT_TRUE(ImageReservation::take(budget, mib));
  EXPECT_EQ(budget->held(), 3 * mib);
  std::shared_ptr<const platform::Image> copy = image;
  image.reset();
  EXPECT_EQ(budget->held(), 3 * mib);
  copy.reset();
  EXPECT_EQ(budget->held(), 0u);
  EXPECT_FALSE(ImageReservation::take(budget, SIZE_MAX));
}

TEST(ImageQueue, works_off_the_calling_thread_answers_on_the_main_one_and_bounds_the_wait) {
  std::mutex mutex;
  std::condition_variable posted;
  std::vector<std::function<void()>> answers;
  ImageQueue queue([&](std::function<void()> answer) {
    std::lock_guard lock(mutex);
    answers.push_back(std::move(answer));
    posted.notify_one();
  });
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::thread::id> started;
  ASSERT_TRUE(queue.run([&, released] {
    started.set_value(std::this_thread::get_id());
    released.wait();
    return std::function<void()>([] {});
  }));
  EXPECT_NE(started.get_future().get(), std::this_thread::get_id());
  for (std::size_t i = 0; i < ImageQueue::capacity; ++i) {
    ASSERT_TRUE(queue.run([] { return std::function<void()>([] {}); }));
  }
  Result<void> refused = queue.run([] { return std::function<void()>([] {}); });
  EXPECT_EQ(refused ? std::string() : refused.error().text,
            "Too many images are being read at once (16); wait for one to finish.");
  release.set_value();
  std::unique_lock lock(mutex);
  posted.wait(lock, [&] { return answers.size() == ImageQueue::capacity + 1; });
}

}  // namespace
}  // namespace tindrel::commands
