/*
 * Works out which pixels of a destination row have source positions within given limits, as runs
 * of x, so that no pixel needs its own bounds test. FindRowRuns solves this for u and v
 * separately, allowing for their wrap at 2^32, and intersects the results; when it returns false
 * the runs are not usable. TRowRunList::Set can narrow the runs further to the mask levels
 * admitted, which FindLevelSpans collects from the mask row.
 */
#include "imaging/RotoZoomSpans.h"

#include <algorithm>

#include "imaging/TransitionOps.h"
#include "imaging/simd/FastPaths.h"

#if defined(CORVELLE_X86_64)
#include <emmintrin.h>
#endif

namespace corvelle {
namespace {

constexpr int64_t kPeriod = int64_t{1} << 32;

// Division truncates towards zero, so a negative inexact quotient is one too high: -7 / 2 gives
// -3, the floor is -4.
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
    // With start 10, step 3 and the range 16..23, begin is 6 / 3 = 2 and end is 12 / 3 + 1 = 5: x
    // = 2, 3, 4 give 16, 19, 22.
    begin = CeilDiv(low - start, step);
    end = FloorDiv(high - 1 - start, step) + 1;
  } else if (step < 0) {
    // Falling values meet high first, and high itself is excluded, hence the floor plus one.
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
  // Each period yields at most one run and runs holds two, so a row reaching a third period is
  // refused.
  if (highPeriod - lowPeriod > 1) return false;
  count = 0;
  for (int64_t k = lowPeriod; k <= highPeriod; ++k) {
    // With start 0xFFFF0000 (-1.0), step 0x10000, limit 4 << 16 and width 8, period 0 gives
    // nothing and period 1 gives x from 1 to below 5.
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
  // With a negative step the later period lies further left, so the pairs can come out of order.
  std::sort(runs.Runs, runs.Runs + runs.Count,
            [](const TPixelRun& a, const TPixelRun& b) { return a.Begin < b.Begin; });
  return true;
}

TRowRunList::TRowRunList() = default;
TRowRunList::~TRowRunList() = default;

void TRowRunList::Set(const TRowRuns& runs, const TMaskLevels* levels, int32_t y, int32_t width) {
  runs_.clear();
  if (!levels) {
    runs_.assign(runs.Runs, runs.Runs + runs.Count);
  } else {
    // FindLevelSpans appends, so the previous row's spans must go first.
    spans_.clear();
    FindLevelSpans(levels->Mask->Row(y), width, levels->MaskXor, levels->Low, levels->High, spans_);
    // Both lists are disjoint and increasing, and so is their intersection in this order.
    for (int k = 0; k < runs.Count; ++k)
      for (const TPixelRun& span : spans_) {
        const int32_t begin = std::max(span.Begin, runs.Runs[k].Begin), end = std::min(span.End, runs.Runs[k].End);
        if (begin < end) runs_.push_back({begin, end});
      }
  }
  // Taken after the last push_back, which may move the storage.
  data_ = runs_.data();
  size_ = runs_.size();
}

void FindLevelSpans(const uint8_t* maskRow, int32_t width, uint8_t maskXor, int32_t low, int32_t high,
                    std::vector<TPixelRun>& spans) {
  // Levels are bytes; after the clamp and the test below, low and high - 1 both fit in one.
  low = std::max(low, 0);
  high = std::min(high, 256);
  if (low >= high || width <= 0) return;
  const auto inside = [&](int32_t x) {
    const int32_t b = maskRow[x] ^ maskXor;
    return b >= low && b < high;
  };
  int32_t begin = -1;  // start of the open span, if any
  const auto close = [&](int32_t x) {
    if (begin >= 0) spans.push_back({begin, x});
    begin = -1;
  };
  int32_t x = 0;
#if defined(CORVELLE_X86_64)
  // Sixteen levels at a time: groups wholly inside or outside only extend or skip.
  const __m128i xorBytes = _mm_set1_epi8(static_cast<char>(maskXor));
  const __m128i lowBytes = _mm_set1_epi8(static_cast<char>(low)),
                lastBytes = _mm_set1_epi8(static_cast<char>(high - 1));
  for (; x + 16 <= width; x += 16) {
    const __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(maskRow + x)), xorBytes);
    // SSE2 has no unsigned byte comparison: max(b, low) == b stands for b >= low, and min for b <=
    // high - 1.
    const __m128i in =
        _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(b, lowBytes), b), _mm_cmpeq_epi8(_mm_min_epu8(b, lastBytes), b));
    const int bits = _mm_movemask_epi8(in);
    if (bits == 0xFFFF) {
      if (begin < 0) begin = x;
      continue;
    }
    if (bits == 0) {
      close(x);
      continue;
    }
    for (int k = 0; k < 16; ++k) {
      if (bits & (1 << k)) {
        if (begin < 0) begin = x + k;
      } else {
        close(x + k);
      }
    }
  }
#endif
  // The pixels left over from the groups of sixteen, or the whole row without SSE2; a span still
  // open carries on.
  for (; x < width; ++x) {
    if (inside(x)) {
      if (begin < 0) begin = x;
    } else {
      close(x);
    }
  }
  // Ends a span that reaches the row's right edge.
  close(width);
}

// Calls on one thread share the same lists, so a later Set on a list replaces what an earlier user
// left there. More than 64 gives null.
TRowRunList* ThreadRowRunLists(int count) {
  thread_local TRowRunList lists[64];
  return count <= 64 ? lists : nullptr;
}

}  // namespace corvelle
