// Starts a program and writes a line each time the picture of its window titled TITLE changes:
//   exec MS                      just before exec
//   picture MS CHECKSUM COLOURS  a picture not seen just before, and its page's distinct colours
//                                (up to 64)
// MS are milliseconds since the epoch (CLOCK_REALTIME), so that they compare with time stamps
// taken in other processes. It looks as fast as the X server answers, until the program ends
// or this process is signalled; the program is its child in the same process group.
// Usage: window_pictures TITLE -- PROGRAM [ARGUMENT...]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/common/window_look.h"

// Wall-clock time, to compare with the time stamps of other processes.
static double now_ms(void) { return clock_ms(CLOCK_REALTIME); }

int main(int argc, char** argv) {
  Display* display = open_probe_display(argc, argv);
  if (!display) return 2;
  const char* title = argv[1];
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
      int colours = look_at_window(display, window, kMostColours, &checksum);
      if (colours < 0) {
        window = 0;
      } else if (checksum != last) {
        printf("picture %.3f %016llx %d\n", at, (unsigned long long)checksum, colours);
        last = checksum;
      }
    }
    pause_ms(2);
  }
  XCloseDisplay(display);
  return 0;
}
