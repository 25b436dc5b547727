// The numbers of the motion: rounding of extended values, and the 16.16 factors that
// DrawRotoZoom takes, evaluated in extended precision from the single-precision fields.
#include "transitions/uEffects.h"

#include <cmath>
#include <limits>

#include "base/Exceptions.h"

namespace corvelle {
namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// A frame count of 0 reaches a few divisions by zero (4 / Frames, 1 - 0.96^0). IEEE
// arithmetic gives infinities and NaNs there, which RoundToInt32 then refuses, so such a
// frame fails cleanly.
static_assert(std::numeric_limits<long double>::is_iec559 && std::numeric_limits<float>::is_iec559);

}  // namespace

int32_t RoundToInt32(long double value) {
  const long double rounded = std::nearbyint(value);
  // Also false for a NaN, whose conversion would be undefined.
  const bool fits = rounded >= static_cast<long double>(std::numeric_limits<int32_t>::min()) &&
                    rounded <= static_cast<long double>(std::numeric_limits<int32_t>::max());
  if (!fits) throw Exception("Invalid floating point operation");
  return static_cast<int32_t>(rounded);
}

TRotoZoomFactors RotoZoomFactors(float angle, float zoom, int zoomDivisions) {
  const long double radians = static_cast<long double>(angle) * kPi / 180;
  TRotoZoomFactors factors;
  factors.Sine = RoundToInt32(std::sin(radians) * 65536);
  // A division by zero would not raise by itself in floating point.
  if (zoom == 0) throw Exception("Floating point division by zero");
  long double cosine = std::cos(radians) * 65536;
  for (int i = 0; i < zoomDivisions; ++i) cosine /= static_cast<long double>(zoom);
  factors.Cosine = RoundToInt32(cosine);
  return factors;
}

}  // namespace corvelle
