/*
 * Scales the clock's figures to a monitor's DPI and finds the corner where its text starts.
 * Positions are computed in 64 bits and clamped to 32, so extreme sizes do not wrap.
 */
#include "show/ClockLayout.h"

#include <algorithm>
#include <limits>

#include "base/DpiScale.h"

namespace corvelle {
namespace {

int32_t Clamped(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

TClockMetrics ScaledClockMetrics(int32_t dpi) {
  return {ScaleForDpi(kClockMetrics.FontHeight, dpi), ScaleForDpi(kClockMetrics.BoxWidth, dpi),
          ScaleForDpi(kClockMetrics.BoxHeight, dpi)};
}

TClockPosition ClockPosition(int32_t textWidth, int32_t fittingWidth, int32_t frameWidth, int32_t frameHeight,
                             const TClockMetrics& metrics) {
  int64_t fromRight = metrics.BoxWidth;
  if (textWidth > metrics.BoxWidth) {
    // The margin that a 24-hour text leaves in the box; none when even that does not fit.
    const int64_t margin =
        std::max<int64_t>(0, std::min<int64_t>(int64_t{metrics.BoxWidth} - fittingWidth, metrics.BoxWidth));
    // On a frame 1000 wide with a box of 150, a text of 180 and a fitting width of 120 give a
    // margin of 30: X is 790 and the text ends at 970.
    fromRight = int64_t{textWidth} + margin;
  }
  return {Clamped(int64_t{frameWidth} - fromRight), Clamped(int64_t{frameHeight} - metrics.BoxHeight)};
}

}  // namespace corvelle
