// Starts a program, and measures it the same way whatever it is: the time from exec until its
// window titled TITLE first shows a drawn page, then the memory of its process tree once the
// picture has settled. Prints one line "startup_ms=... pss_kb=..." and closes the window.
//
// "Drawn" is decided on the X server's copy of the window, so both the app and the floor are
// judged by the same pixels: a page has drawn once the window holds at least 16 distinct colours
// (text brings anti-aliased shades; an empty web view is one flat colour), counted below the top
// 40 rows, where the app's native menu bar would otherwise pass for a page.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kDrawnColours = 16, kMenuBarRows = 40, kMaxProcesses = 4096 };

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static void pause_ms(int ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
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

// Distinct colours in the window, counted up to `limit`, and a checksum of its pixels.
static int look_at(Display* display, Window window, int limit, unsigned long* checksum) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return -1;
  XImage* image =
      XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return -1;
  unsigned long seen[kDrawnColours * 4];
  int distinct = 0;
  unsigned long sum = 5381;
  for (int y = 0; y < image->height; y++) {
    for (int x = 0; x < image->width; x++) {
      unsigned long pixel = image->bits_per_pixel == 32
                                ? ((unsigned int*)(image->data + y * image->bytes_per_line))[x]
                                : XGetPixel(image, x, y);
      sum = sum * 33 + pixel;
      if (distinct >= limit || y < kMenuBarRows) continue;
      int known = 0;
      for (int i = 0; i < distinct && !known; i++) known = seen[i] == pixel;
      if (!known) seen[distinct++] = pixel;
    }
  }
  XDestroyImage(image);
  *checksum = sum;
  return distinct;
}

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

static void close_window(Display* display, Window window) {
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
}

static int exited_within(pid_t child, int ms) {
  for (double end = now_ms() + ms; now_ms() < end; pause_ms(10)) {
    if (waitpid(child, NULL, WNOHANG) == child) return 1;
  }
  return 0;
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
  unsigned long checksum = 0;
  for (double deadline = started + 60000; now_ms() < deadline && !drawn; pause_ms(5)) {
    if (waitpid(child, NULL, WNOHANG) == child) {
      fprintf(stderr, "%s ended before it drew a page\n", argv[3]);
      return 1;
    }
    if (!window) window = find_window(display, DefaultRootWindow(display), title);
    if (window && look_at(display, window, kDrawnColours, &checksum) >= kDrawnColours) {
      drawn = now_ms();
    }
  }
  if (drawn) {
    // Memory is read once the picture has held still for half a second (or after five).
    double still_since = now_ms();
    for (double deadline = drawn + 5000; now_ms() < deadline && now_ms() - still_since < 500;
         pause_ms(20)) {
      unsigned long latest = 0;
      look_at(display, window, kDrawnColours, &latest);
      if (latest != checksum) still_since = now_ms();
      checksum = latest;
    }
    printf("startup_ms=%.1f pss_kb=%ld\n", drawn - started, tree_pss_kb(child));
    fflush(stdout);
    status = 0;
    close_window(display, window);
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
