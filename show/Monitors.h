// Where the show's black windows go: every monitor but the primary one, which the slide
// show itself covers.
#pragma once

#include <cstdint>
#include <vector>

namespace corvelle {

struct TScreenRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TScreenRect&) const = default;
};

struct TMonitor {
  TScreenRect Bounds;  // in virtual-screen pixels
  bool Primary = false;
};

// The rectangles of the black windows for a list of monitors, in the list's order: one per
// monitor that is not the primary, without empty rectangles, without a monitor that only
// mirrors the primary's rectangle and without a second window for the same rectangle.
// Without a monitor marked primary, the one holding the point (0, 0) is the primary.
std::vector<TScreenRect> BlackWindowRects(const std::vector<TMonitor>& monitors);

}  // namespace corvelle
