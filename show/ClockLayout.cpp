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

TClockPosition ClockPosition(int32_t textWidth, int32_t frameWidth, int32_t frameHeight, const TClockMetrics& metrics) {
  const int64_t fromRight = std::max<int64_t>(textWidth, metrics.BoxWidth);
  return {Clamped(int64_t{frameWidth} - fromRight), Clamped(int64_t{frameHeight} - metrics.BoxHeight)};
}

}  // namespace corvelle
