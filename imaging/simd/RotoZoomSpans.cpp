/*
 * Finds which pixels of a destination row have source coordinates inside the limits, as runs of x
 * instead of per-pixel tests. The u and v coordinates are solved separately on unwrapped 64-bit
 * lines, then their runs are intersected and sorted. A false result means the row wraps too often
 * and the caller must test pixel by pixel; true with no runs means nothing is drawn.
 */
#include "imaging/simd/RotoZoomSpans.h"

#include <algorithm>

namespace corvelle {
namespace {

constexpr int64_t kPeriod = int64_t{1} << 32;

// Plain division truncates toward zero, which would put -1 in period 0 instead of period -1.
int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
int64_t CeilDiv(int64_t a, int64_t b) {  // b > 0
  return -FloorDiv(-a, b);
}

// The x in [0, width) with low <= start + step x < high, in exact arithmetic.
TPixelRun Solve(int64_t start, int64_t step, int64_t low, int64_t high, int32_t width) {
  int64_t begin, end;
  if (step > 0) {
    begin = CeilDiv(low - start, step);
    end = FloorDiv(high - 1 - start, step) + 1;
  } else if (step < 0) {
    // With start 10, step -3, low 0 and high 8, begin is 2 / 3 + 1 = 1 and end is 10 / 3 + 1 = 4:
    // x = 1..3 gives 7, 4, 1.
    begin = FloorDiv(start - high, -step) + 1;
    end = FloorDiv(start - low, -step) + 1;
  } else {
    const bool inside = low <= start && start < high;
    begin = 0;
    end = inside ? width : 0;
  }
  begin = std::clamp<int64_t>(begin, 0, width);
  end = std::clamp<int64_t>(end, begin, width);
  return {static_cast<int32_t>(begin), static_cast<int32_t>(end)};
}

// The runs of one coordinate: one per multiple of 2^32 that the row's values reach.
bool CoordinateRuns(uint32_t start, int32_t step, uint64_t limit, int32_t width, TPixelRun runs[2], int& count) {
  const int64_t first = start;
  const int64_t last = first + static_cast<int64_t>(step) * (width - 1);
  const int64_t lowPeriod = FloorDiv(std::min(first, last), kPeriod);
  const int64_t highPeriod = FloorDiv(std::max(first, last), kPeriod);
  // At most two periods remain after this, so runs[2] cannot overflow.
  if (highPeriod - lowPeriod > 1) return false;
  count = 0;
  for (int64_t k = lowPeriod; k <= highPeriod; ++k) {
    const TPixelRun run = Solve(first, step, k * kPeriod, k * kPeriod + static_cast<int64_t>(limit), width);
    if (run.Begin < run.End) runs[count++] = run;
  }
  return true;
}

}  // namespace

bool FindRowRuns(uint32_t u0, int32_t c, uint64_t uLimit, uint32_t v0, int32_t s, uint64_t vLimit, int32_t width,
                 TRowRuns& runs) {
  runs.Count = 0;
  if (width <= 0 || uLimit == 0 || vLimit == 0) return true;
  TPixelRun uRuns[2], vRuns[2];
  int uCount = 0, vCount = 0;
  if (!CoordinateRuns(u0, c, uLimit, width, uRuns, uCount) || !CoordinateRuns(v0, s, vLimit, width, vRuns, vCount))
    return false;
  for (int i = 0; i < uCount; ++i)
    for (int j = 0; j < vCount; ++j) {
      const int32_t begin = std::max(uRuns[i].Begin, vRuns[j].Begin), end = std::min(uRuns[i].End, vRuns[j].End);
      if (begin < end) runs.Runs[runs.Count++] = {begin, end};
    }
  // A negative step yields its periods from right to left, while DrawTiled's forward-moving cursor
  // needs ascending runs.
  std::sort(runs.Runs, runs.Runs + runs.Count,
            [](const TPixelRun& a, const TPixelRun& b) { return a.Begin < b.Begin; });
  return true;
}

}  // namespace corvelle
