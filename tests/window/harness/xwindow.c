// Small X11 helper for the window tests: find a top-level window by title, read its size,
// ask it to close the way a window manager would (WM_DELETE_WINDOW), and say or clear which
// top-level window has the keyboard focus.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int ignore_errors(Display* display, XErrorEvent* event) { return 0; }

static char* window_title(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, remaining;
  unsigned char* data = NULL;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count,
                         &remaining, &data) == Success &&
      data) {
    return (char*)data;
  }
  char* name = NULL;
  if (XFetchName(display, window, &name) && name) return name;
  return NULL;
}

// Prints every mapped window (at any depth below the root) whose title is exactly `title`.
static int find(Display* display, Window parent, const char* title) {
  Window root, up, *children = NULL;
  unsigned int count = 0;
  int found = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  for (unsigned int i = 0; i < count; i++) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state == IsViewable) {
      char* name = window_title(display, children[i]);
      if (name && strcmp(name, title) == 0) {
        printf("0x%lx\n", children[i]);
        found++;
      }
      if (name) XFree(name);
    }
    found += find(display, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

static int close_window(Display* display, Window window) {
  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)delete_window;
  event.xclient.data.l[1] = CurrentTime;
  if (!XSendEvent(display, window, False, NoEventMask, &event)) return 1;
  XSync(display, False);
  return 0;
}

// The child of the root window that holds the keyboard focus, or 0 (none, or the root).
static Window focused_top_level(Display* display) {
  Window focus, root, parent, *children = NULL;
  int revert;
  unsigned int count;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None || focus == PointerRoot) return 0;
  root = DefaultRootWindow(display);
  while (focus != root) {
    if (!XQueryTree(display, focus, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root) return focus;
    focus = parent;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "focused") == 0) {
    Display* display = XOpenDisplay(NULL);
    if (!display) return 2;
    printf("0x%lx\n", focused_top_level(display));
    XCloseDisplay(display);
    return 0;
  }
  if (argc == 2 && strcmp(argv[1], "unfocus") == 0) {
    Display* display = XOpenDisplay(NULL);
    if (!display) return 2;
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
  }
  if (argc != 3) {
    fprintf(stderr, "usage: %s find TITLE | size WINDOW | close WINDOW | focused | unfocus\n",
            argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open display\n");
    return 2;
  }
  // Windows come and go while we walk the tree; a vanished one is not an error here.
  XSetErrorHandler(ignore_errors);
  int status = 0;
  if (strcmp(argv[1], "find") == 0) {
    status = find(display, DefaultRootWindow(display), argv[2]) ? 0 : 1;
  } else if (strcmp(argv[1], "size") == 0) {
    XWindowAttributes attributes;
    Window window = strtoul(argv[2], NULL, 0);
    if (XGetWindowAttributes(display, window, &attributes)) {
      printf("%d %d\n", attributes.width, attributes.height);
    } else {
      status = 1;
    }
  } else if (strcmp(argv[1], "close") == 0) {
    status = close_window(display, strtoul(argv[2], NULL, 0));
  } else {
    status = 2;
  }
  XCloseDisplay(display);
  return status;
}
