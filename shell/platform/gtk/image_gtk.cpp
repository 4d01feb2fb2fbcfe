/*
 * Turns encoded image bytes into tightly packed RGBA with gdk-pixbuf. The whole buffer goes
 * through a loader in one write; on_size_prepared checks the dimensions on the way and leaves its
 * verdict in a SizeLimit on decode_image's stack, which is read once the loader is closed.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "shell/platform/gtk/gobject_ptr.h"
#include "shell/platform/platform.h"

namespace tindrel::platform {
namespace {

struct SizeLimit {
  std::size_t max_pixels;
  bool exceeded = false;
};

// Stops a huge image before its pixels are allocated.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* limit = static_cast<SizeLimit*>(data);
  // The product is taken in size_t, as two ints could overflow. The limit itself is allowed: with
  // max_pixels 1000, 40 x 25 passes and 40 x 26 is refused.
  if (width <= 0 || height <= 0 ||
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > limit->max_pixels) {
    limit->exceeded = true;
    gdk_pixbuf_loader_set_size(loader, 1, 1);
  }
}

Failure not_an_image(GError* error) {
  Failure failure = fail(std::string("The bytes are no image this desktop can read: ") +
                         (error ? error->message : "unknown format"));
  if (error) g_error_free(error);
  return failure;
}

}  // namespace

Result<Image> decode_image(const std::vector<std::uint8_t>& bytes, std::size_t max_pixels) {
  if (bytes.empty()) return fail("The image has no bytes.");
  gtk::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  SizeLimit limit{max_pixels};
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &limit);
  GError* error = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error);
  if (!written) {
    // A loader has to be closed before its last reference goes, even after a failed write. The
    // write's error is the one reported.
    gdk_pixbuf_loader_close(loader.get(), nullptr);
    return not_an_image(error);
  }
  if (!gdk_pixbuf_loader_close(loader.get(), &error)) return not_an_image(error);
  // Tested before the pixbuf is used, which would otherwise pass as a valid 1 x 1 image.
  if (limit.exceeded) {
    return fail("The image is larger than " + std::to_string(max_pixels) + " pixels.");
  }
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!decoded) return not_an_image(nullptr);
  // The loader still owns `decoded`; this is a new copy with an alpha channel, so the four bytes a
  // pixel below hold.
  gtk::GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!pixbuf) return fail("The image's pixels could not be read.");

  Image image;
  image.width = gdk_pixbuf_get_width(pixbuf.get());
  image.height = gdk_pixbuf_get_height(pixbuf.get());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  image.rgba.resize(row * image.height);
  for (int y = 0; y < image.height; ++y) {
    // Source rows may be padded, the result's are not: at width 3 each takes 12 bytes, so row 2
    // starts at byte 24.
    std::memcpy(image.rgba.data() + row * y, pixels + static_cast<std::size_t>(stride) * y, row);
  }
  return image;
}

}  // namespace tindrel::platform
