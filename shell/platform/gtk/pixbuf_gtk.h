#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <vector>

namespace tindrel::platform::gtk {

// A pixbuf over a copy of straight RGBA rows without padding; the caller owns
// the reference. The rows must hold width × height pixels.
inline GdkPixbuf* pixbuf_from_rgba(const std::vector<std::uint8_t>& rgba, int width, int height) {
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace tindrel::platform::gtk
