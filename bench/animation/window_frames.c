// Looks at the window titled TITLE for MS milliseconds, as fast as the X server answers, and
// writes a line for every change of its picture, then how often it looked:
//   change MS     a picture not seen just before (MS since the epoch, CLOCK_REALTIME)
//   looked COUNT SECONDS
// Usage: window_frames TITLE MS
#include <stdio.h>
#include <stdlib.h>

#include "bench/common/window_look.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s TITLE MS\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open display\n");
    return 2;
  }
  setvbuf(stdout, NULL, _IOLBF, 0);
  Window window = find_window(display, DefaultRootWindow(display), argv[1]);
  if (!window) {
    fprintf(stderr, "no window titled \"%s\"\n", argv[1]);
    return 1;
  }
  const double started = clock_ms(CLOCK_REALTIME), end = started + atof(argv[2]);
  uint64_t last = 0;
  long looks = 0;
  for (double now = started; now < end; now = clock_ms(CLOCK_REALTIME)) {
    uint64_t checksum;
    // No colours counted: only the checksum matters here.
    if (look_at_window(display, window, 0, &checksum) < 0) {
      fprintf(stderr, "the window went away\n");
      return 1;
    }
    looks++;
    if (checksum != last && looks > 1) printf("change %.3f\n", clock_ms(CLOCK_REALTIME));
    last = checksum;
  }
  printf("looked %ld %.3f\n", looks, (clock_ms(CLOCK_REALTIME) - started) / 1000);
  XCloseDisplay(display);
  return 0;
}
