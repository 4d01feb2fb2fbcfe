// Starts a program, and measures it the same way whatever it is: the time from exec until its
// window titled TITLE first shows a drawn page, then the memory of its process tree once the
// picture has settled. Prints one line "startup_ms=... pss_kb=..." and closes the window.
//
// "Drawn" is decided on the X server's copy of the window, so both the app and the floor are
// judged by the same pixels: a page has drawn once the window holds at least 16 distinct colours
// (text brings anti-aliased shades; an empty web view is one flat colour), counted below the top
// 40 rows, where the app's native menu bar would otherwise pass for a page.
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/common/window_look.h"

enum { kDrawnColours = 16, kMaxProcesses = 4096 };

static double now_ms(void) { return clock_ms(CLOCK_MONOTONIC); }

static int parent_of(int pid) {
  char path[64], text[512];
  snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE* file = fopen(path, "r");
  if (!file) return -1;
  size_t length = fread(text, 1, sizeof text - 1, file);
  fclose(file);
  text[length] = '\0';
  char* after_name = strrchr(text, ')');
  int parent = -1;
  if (after_name) sscanf(after_name + 1, " %*c %d", &parent);
  return parent;
}

static int runs_node(int pid) {
  char path[64], target[4096];
  snprintf(path, sizeof path, "/proc/%d/exe", pid);
  ssize_t length = readlink(path, target, sizeof target - 1);
  if (length <= 0) return 0;
  target[length] = '\0';
  const char* base = strrchr(target, '/');
  return strcmp(base ? base + 1 : target, "node") == 0;
}

static long pss_kb(int pid) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/smaps_rollup", pid);
  FILE* file = fopen(path, "r");
  if (!file) return 0;
  long kb = 0;
  while (fgets(line, sizeof line, file)) {
    if (sscanf(line, "Pss: %ld kB", &kb) == 1) break;
  }
  fclose(file);
  return kb;
}

// The UI process and every process below it (the web view's helpers), less an engine the app
// may have started: it is a separate program that outlives the app.
static long tree_pss_kb(int root) {
  int tree[kMaxProcesses], size = 0;
  tree[size++] = root;
  DIR* proc = opendir("/proc");
  struct dirent* entry;
  int pids[kMaxProcesses], parents[kMaxProcesses], count = 0;
  while (proc && (entry = readdir(proc)) && count < kMaxProcesses) {
    int pid = atoi(entry->d_name);
    if (pid > 0) {
      pids[count] = pid;
      parents[count++] = parent_of(pid);
    }
  }
  if (proc) closedir(proc);
  for (int grew = 1; grew;) {
    grew = 0;
    for (int i = 0; i < count; i++) {
      int inside = 0, below = 0;
      for (int j = 0; j < size; j++) {
        inside |= tree[j] == pids[i];
        below |= tree[j] == parents[i];
      }
      if (!inside && below && size < kMaxProcesses) {
        tree[size++] = pids[i];
        grew = 1;
      }
    }
  }
  long total = 0;
  for (int i = 0; i < size; i++) {
    if (!runs_node(tree[i])) total += pss_kb(tree[i]);
  }
  return total;
}

static int exited_within(pid_t child, int ms) {
  for (double end = now_ms() + ms; now_ms() < end; pause_ms(10)) {
    if (waitpid(child, NULL, WNOHANG) == child) return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  Display* display = open_probe_display(argc, argv);
  if (!display) return 2;
  const char* title = argv[1];

  double started = now_ms();
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  setpgid(child, child);

  int status = 1;
  double drawn = 0;
  Window window = 0;
  uint64_t checksum = 0;
  for (double deadline = started + 60000; now_ms() < deadline && !drawn; pause_ms(5)) {
    if (waitpid(child, NULL, WNOHANG) == child) {
      fprintf(stderr, "%s ended before it drew a page\n", argv[3]);
      return 1;
    }
    if (!window) window = find_window(display, DefaultRootWindow(display), title);
    if (window && look_at_window(display, window, kDrawnColours, &checksum) >= kDrawnColours) {
      drawn = now_ms();
    }
  }
  if (drawn) {
    // Memory is read once the picture has held still for half a second (or after five).
    double still_since = now_ms();
    for (double deadline = drawn + 5000; now_ms() < deadline && now_ms() - still_since < 500;
         pause_ms(20)) {
      uint64_t latest = 0;
      look_at_window(display, window, kDrawnColours, &latest);
      if (latest != checksum) still_since = now_ms();
      checksum = latest;
    }
    printf("startup_ms=%.1f pss_kb=%ld\n", drawn - started, tree_pss_kb(child));
    fflush(stdout);
    status = 0;
    request_close(display, window);
  } else {
    fprintf(stderr, "no window titled \"%s\" drew a page within 60 s\n", title);
  }
  if (!exited_within(child, 5000)) {
    kill(-child, SIGKILL);
    waitpid(child, NULL, 0);
  }
  kill(-child, SIGKILL);
  XCloseDisplay(display);
  return status;
}
