// What the benchmarks' X-level probes share: finding a program's window by its title and looking
// at its pixels. Both the app and the floors are judged by the same pixels.
#ifndef BENCH_COMMON_WINDOW_LOOK_H
#define BENCH_COMMON_WINDOW_LOOK_H

#include <X11/Xlib.h>
#include <stdint.h>
#include <time.h>

// The native menu bar takes the top of the window; colours are counted in the page below it.
enum { kMenuBarRows = 40, kMostColours = 64 };

// The probes' command line is "TITLE -- PROGRAM [ARGUMENT...]". Opens the display with X errors
// ignored (windows come and go while a probe walks the tree); NULL, after a line on standard
// error, when the arguments or the display are missing.
Display* open_probe_display(int argc, char** argv);

double clock_ms(clockid_t clock);
void pause_ms(int ms);

// The first mapped window, at any depth below `parent`, whose title is exactly `title`; 0 if none.
Window find_window(Display* display, Window parent, const char* title);

// The page's distinct colours, counted up to `limit` (at most kMostColours), and an FNV-1a
// checksum of all the window's pixels; -1 when the window cannot be read (it has gone).
int look_at_window(Display* display, Window window, int limit, uint64_t* checksum);

#endif
