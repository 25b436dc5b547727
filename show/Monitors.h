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

// The rectangles of the slide shows when every monitor has one: the primary's first (when
// there is one and it is not empty), then the others as BlackWindowRects gives them.
std::vector<TScreenRect> ShowRects(const std::vector<TMonitor>& monitors);

// How long after the primary's change show `index` of `shows` changes, in milliseconds: the
// changes spread evenly over one picture's duration (index 0, the primary, at once). Anything
// out of range (no shows, an index outside them, a negative duration) gives 0.
int32_t StaggeredChangeDelay(int32_t index, int32_t shows, int32_t durationMs);

// A picture index below `count` for one monitor: never `current` (the one it shows) nor one of
// `taken` (the other monitors' pictures) while another is left; with too few pictures, any but
// `current`; with one picture, 0. random(n) gives a uniform integer below n. -1 when count < 1.
int32_t DrawPictureForMonitor(int32_t count, int32_t current, const std::vector<int32_t>& taken,
                              int32_t (*random)(int32_t));

}  // namespace corvelle
