#pragma once

// How far the window's page is zoomed: the user's steps (Zoom In, Zoom Out,
// Actual Size) times the desktop's text scale, within bounds. Kept for the
// run only.

#include <algorithm>
#include <array>

namespace tindrel::platform {

enum class ZoomChange { in, out, reset };

inline constexpr double smallest_zoom = 0.5;
inline constexpr double largest_zoom = 3.0;

// The steps browsers use, so each press is a change a reader can see.
inline constexpr std::array<double, 13> zoom_steps{0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                                   1.25, 1.5,  1.75, 2.0, 2.5, 3.0};

inline double changed_zoom(double current, ZoomChange change) {
  constexpr double near = 0.001;
  switch (change) {
    case ZoomChange::reset:
      return 1.0;
    case ZoomChange::in:
      for (double step : zoom_steps) {
        if (step > current + near) return step;
      }
      return largest_zoom;
    case ZoomChange::out:
      for (auto step = zoom_steps.rbegin(); step != zoom_steps.rend(); ++step) {
        if (*step < current - near) return *step;
      }
      return smallest_zoom;
  }
  return current;
}

// The desktop's "large text" raises the font resolution above 96 dpi; an
// unknown resolution (zero or less) is no scale.
inline double text_scale_of(double dpi) { return dpi > 0 ? dpi / 96.0 : 1.0; }

inline double view_zoom(double chosen, double text_scale) {
  return std::clamp(chosen * text_scale, smallest_zoom, largest_zoom);
}

}  // namespace tindrel::platform
