// Where the clock goes on a frame.
#pragma once

#include <cstdint>

namespace corvelle {

// The clock's figures in pixels, for a screen of 96 DPI; nothing else repeats them.
struct TClockMetrics {
  int32_t FontHeight;  // the character cell of the clock's font
  int32_t BoxWidth;    // a text that fits starts this far left of the right edge
  int32_t BoxHeight;   // every text starts this far above the bottom edge
};
inline constexpr TClockMetrics kClockMetrics{35, 150, 35};
// The same figures for a monitor of another DPI, each scaled by DPI / 96.
TClockMetrics ScaledClockMetrics(int32_t dpi);

struct TClockPosition {
  int32_t X, Y;
};

// The top-left corner of the clock text on a frame of the given size: BoxWidth left of the
// right edge, or, for a text wider than that, moved left rather than cut, so that it ends as
// far from the right edge as the widest 24-hour text (`fittingWidth` wide, measured with the
// clock's font) ends in the box; BoxHeight above the bottom edge.
TClockPosition ClockPosition(int32_t textWidth, int32_t fittingWidth, int32_t frameWidth, int32_t frameHeight,
                             const TClockMetrics& metrics = kClockMetrics);

}  // namespace corvelle
