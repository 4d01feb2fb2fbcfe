#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "shell/platform/gtk/gobject_ptr.h"
#include "shell/platform/platform.h"

namespace tindrel::platform {
namespace {

// Small enough that the decoder has read the header after the first one.
constexpr std::size_t chunk_bytes = 16 * 1024;

struct SizeLimit {
  std::size_t max_pixels;
  bool exceeded = false;
};

// The caller has read the header already: this catches a decoder that
// finds another size than the header says.
void on_size_prepared(GdkPixbufLoader*, int width, int height, gpointer data) {
  auto* limit = static_cast<SizeLimit*>(data);
  if (width <= 0 || height <= 0 ||
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > limit->max_pixels) {
    limit->exceeded = true;
  }
}

Failure not_an_image(GError* error) {
  Failure failure = fail(std::string("The bytes are no image this desktop can read: ") +
                         (error ? error->message : "unknown format"));
  if (error) g_error_free(error);
  return failure;
}

Failure too_large(std::size_t max_pixels) {
  return fail("The image is larger than " + std::to_string(max_pixels) + " pixels.");
}

}  // namespace

Result<Image> decode_image(const std::vector<std::uint8_t>& bytes, std::string_view decoder,
                           std::size_t max_pixels) {
  if (bytes.empty()) return fail("The image has no bytes.");
  GError* error = nullptr;
  gtk::GObjectPtr<GdkPixbufLoader> loader(
      gdk_pixbuf_loader_new_with_type(std::string(decoder).c_str(), &error));
  if (!loader) return not_an_image(error);
  SizeLimit limit{max_pixels};
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &limit);
  // In pieces, so that a size over the limit stops the decoder before it
  // has made the pixels.
  for (std::size_t at = 0; at < bytes.size(); at += chunk_bytes) {
    const std::size_t size = std::min(chunk_bytes, bytes.size() - at);
    if (!gdk_pixbuf_loader_write(loader.get(), bytes.data() + at, size, &error)) {
      gdk_pixbuf_loader_close(loader.get(), nullptr);
      if (limit.exceeded) {
        g_clear_error(&error);
        return too_large(max_pixels);
      }
      return not_an_image(error);
    }
    if (limit.exceeded) {
      gdk_pixbuf_loader_close(loader.get(), nullptr);
      return too_large(max_pixels);
    }
  }
  if (!gdk_pixbuf_loader_close(loader.get(), &error)) return not_an_image(error);
  if (limit.exceeded) return too_large(max_pixels);
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!decoded) return not_an_image(nullptr);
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
    std::memcpy(image.rgba.data() + row * y, pixels + static_cast<std::size_t>(stride) * y, row);
  }
  return image;
}

}  // namespace tindrel::platform
