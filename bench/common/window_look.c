/*
 * Finds a window by its title in the X window tree and reduces its pixels to a checksum and a
 * colour count, with the clock and pause a polling loop needs. A caller opens a display, searches
 * below some parent with find_window, then hands the result to look_at_window as often as it
 * likes. A window can vanish between two requests, so a failed one ends in 0 or -1 and not in an
 * exit.
 */
#include "bench/common/window_look.h"

#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>

// Xlib's default handler ends the process on a protocol error; the value returned here is ignored.
static int ignore_error(Display* display, XErrorEvent* event) { return 0; }

Display* open_probe_display(int argc, char** argv) {
  if (argc < 4 || strcmp(argv[2], "--") != 0) {
    fprintf(stderr, "usage: %s TITLE -- PROGRAM [ARGUMENT...]\n", argv[0]);
    return NULL;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open display\n");
    return NULL;
  }
  XSetErrorHandler(ignore_error);
  return display;
}

double clock_ms(clockid_t clock) {
  struct timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void pause_ms(int ms) {
  // tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

static int has_title(Display* display, Window window, const char* title) {
  char* name = NULL;
  int same = XFetchName(display, window, &name) && name && strcmp(name, title) == 0;
  if (name) XFree(name);
  return same;
}

Window find_window(Display* display, Window parent, const char* title) {
  Window root, up, *children = NULL, found = 0;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; i++) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state == IsViewable && has_title(display, children[i], title)) {
      found = children[i];
    } else {
      // Also reached for an unmapped or differently titled window, whose descendants may still
      // match.
      found = find_window(display, children[i], title);
    }
  }
  if (children) XFree(children);
  return found;
}

int look_at_window(Display* display, Window window, int limit, uint64_t* checksum) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return -1;
  XImage* image =
      XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return -1;
  if (limit > kMostColours) limit = kMostColours;
  unsigned long colours[kMostColours];
  int distinct = 0;
  // No masked pixel can equal this, so the first page pixel is never taken for a repeat.
  unsigned long previous = ~0ul;
  uint64_t hash = 1469598103934665603ull;
  for (int y = 0; y < image->height; y++) {
    const uint32_t* row = (const uint32_t*)(image->data + (size_t)y * image->bytes_per_line);
    for (int x = 0; x < image->width; x++) {
      unsigned long pixel =
          (image->bits_per_pixel == 32 ? row[x] : XGetPixel(image, x, y)) & 0xffffff;
      // Hashed before the skip below, so menu bar rows and repeated colours reach the checksum
      // even when limit is 0.
      hash = (hash ^ pixel) * 1099511628211ull;
      // A run of one colour adds nothing new; most of a page is such runs.
      if (y < kMenuBarRows || pixel == previous || distinct >= limit) continue;
      previous = pixel;
      int seen = 0;
      for (int i = 0; i < distinct && !seen; i++) seen = colours[i] == pixel;
      if (!seen) colours[distinct++] = pixel;
    }
  }
  XDestroyImage(image);
  *checksum = hash;
  return distinct;
}
