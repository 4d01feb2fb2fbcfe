// Starts a program and writes a line each time the picture of its window titled TITLE changes:
//   exec MS                      just before exec
//   picture MS CHECKSUM COLOURS  a picture not seen just before, and its page's distinct colours (up to 64)
// MS are milliseconds since the epoch (CLOCK_REALTIME), so that they compare with time stamps
// taken in other processes. It looks as fast as the X server answers, until the program ends
// or this process is signalled; the program is its child in the same process group.
// Usage: window_pictures TITLE -- PROGRAM [ARGUMENT...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// The native menu bar takes the top of the window; colours are counted in the page below it.
enum { kColourLimit = 64, kMenuBarAllowance = 40 };

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int ignore_errors(Display* display, XErrorEvent* event) { return 0; }

static int has_title(Display* display, Window window, const char* title) {
  char* name = NULL;
  int same = XFetchName(display, window, &name) && name && strcmp(name, title) == 0;
  if (name) XFree(name);
  return same;
}

static Window find_window(Display* display, Window parent, const char* title) {
  Window root, up, *children = NULL, found = 0;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; i++) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state == IsViewable && has_title(display, children[i], title)) {
      found = children[i];
    } else {
      found = find_window(display, children[i], title);
    }
  }
  if (children) XFree(children);
  return found;
}

// FNV-1a over the pixels, and the number of distinct colours of the page up to the limit.
static int look_at(Display* display, Window window, uint64_t* checksum) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return -1;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return -1;
  unsigned long colours[kColourLimit];
  int distinct = 0;
  unsigned long previous = ~0ul;
  uint64_t hash = 1469598103934665603ull;
  for (int y = 0; y < image->height; y++) {
    const uint32_t* row = (const uint32_t*)(image->data + (size_t)y * image->bytes_per_line);
    for (int x = 0; x < image->width; x++) {
      unsigned long pixel = (image->bits_per_pixel == 32 ? row[x] : XGetPixel(image, x, y)) & 0xffffff;
      hash = (hash ^ pixel) * 1099511628211ull;
      if (y < kMenuBarAllowance || pixel == previous) continue;
      previous = pixel;
      int seen = 0;
      for (int i = 0; i < distinct && !seen; i++) seen = colours[i] == pixel;
      if (!seen && distinct < kColourLimit) colours[distinct++] = pixel;
    }
  }
  XDestroyImage(image);
  *checksum = hash;
  return distinct;
}

int main(int argc, char** argv) {
  if (argc < 4 || strcmp(argv[2], "--") != 0) {
    fprintf(stderr, "usage: %s TITLE -- PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  const char* title = argv[1];
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  setvbuf(stdout, NULL, _IOLBF, 0);

  printf("exec %.3f\n", now_ms());
  pid_t child = fork();
  if (child == 0) {
    execvp(argv[3], argv + 3);
    perror("exec");
    _exit(127);
  }

  Window window = 0;
  uint64_t last = 0;
  for (;;) {
    int status;
    if (waitpid(child, &status, WNOHANG) == child) break;
    if (!window) window = find_window(display, DefaultRootWindow(display), title);
    if (window) {
      uint64_t checksum;
      double at = now_ms();
      int colours = look_at(display, window, &checksum);
      if (colours < 0) {
        window = 0;
      } else if (checksum != last) {
        printf("picture %.3f %016llx %d\n", at, (unsigned long long)checksum, colours);
        last = checksum;
      }
    }
    struct timespec pause = {0, 2 * 1000000L};
    nanosleep(&pause, NULL);
  }
  XCloseDisplay(display);
  return 0;
}
