// The frame of the fast DrawRotoZoom paths: the tiled walk over the destination, with each
// row's drawn runs found once (RotoZoomSpans.h), and what the runs of every processor share.
//
// Included by one fast-path file per instruction set, after that file has chosen its target
// and included the headers this one includes (FastPaths.h), so that everything here is
// compiled for it. The functions therefore have internal linkage: a copy compiled for AVX2
// must never stand in for the SSE2 one.
#pragma once

#include <xmmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imaging/BandPool.h"
#include "imaging/FastDIB.h"
#include "imaging/RotoZoomSpans.h"
#include "imaging/TransitionOps.h"

namespace corvelle {
namespace {  // one copy per instruction set, see above

struct TDraw {
  const uint8_t* Base;  // source storage row 0; row i starts i x Stride bytes after it
  size_t Stride;
  uint32_t C, S;      // the steps of u and v per pixel
  size_t DestStride;  // bytes from one destination row to the next
};

inline const uint8_t* At(const TDraw& d, uint32_t u, uint32_t v) {
  return d.Base + static_cast<size_t>(v >> 16) * d.Stride + size_t{4} * (u >> 16);
}

// Addresses that may lie outside the buffers, for prefetches only: a prefetch never faults,
// and these integers are never used as pointers to read or write. Always inlined: GCC takes a
// function that only prefetches for one without effect and drops its calls.
[[gnu::always_inline]] inline void PrefetchAt(uintptr_t address) {
  _mm_prefetch(reinterpret_cast<const char*>(address), _MM_HINT_T0);
}
[[gnu::always_inline]] inline uintptr_t SourceAddress(const TDraw& d, uint32_t u, uint32_t v) {
  return reinterpret_cast<uintptr_t>(d.Base) + static_cast<uintptr_t>(v >> 16) * d.Stride + uintptr_t{4} * (u >> 16);
}

// A turned row crosses source rows, where the processor's own prefetching does not follow, so
// the runs ask for what comes next: the source kPrefetchAhead pixels further along the row
// (both rows that smoothing reads), the source that the row two below reads at this column,
// and the destination two rows below.
constexpr uint32_t kPrefetchAhead = 64;
[[gnu::always_inline]] inline void PrefetchAround(const TDraw& d, uint32_t u, uint32_t v, const uint8_t* out) {
  const uintptr_t ahead = SourceAddress(d, u + d.C * kPrefetchAhead, v + d.S * kPrefetchAhead);
  PrefetchAt(ahead);
  PrefetchAt(ahead + d.Stride);
  const uintptr_t below = SourceAddress(d, u - 2 * d.S, v + 2 * d.C);
  PrefetchAt(below);
  PrefetchAt(below + d.Stride);
  PrefetchAt(reinterpret_cast<uintptr_t>(out) + 2 * d.DestStride);
}

// One smoothed pixel, as the reference computes it, for a position known to be drawable.
inline void SmoothPixel(const TDraw& d, uint32_t u, uint32_t v, uint8_t* out) {
  const uint32_t fx = (u & 0xFFFFu) >> 8, fy = (v & 0xFFFFu) >> 8;
  const uint8_t* p00 = At(d, u, v);
  const uint8_t* p01 = p00 + d.Stride;
  for (int i = 0; i < 4; ++i) {
    const uint32_t top = (p00[i] * (256u - fx) + p00[i + 4] * fx) >> 8;
    const uint32_t bottom = (p01[i] * (256u - fx) + p01[i + 4] * fx) >> 8;
    out[i] = static_cast<uint8_t>((top * (256u - fy) + bottom * fy) >> 8);
  }
}

inline void NearestPixel(const TDraw& d, uint32_t u, uint32_t v, uint8_t* out) {
  std::memcpy(out, At(d, u, v), 4);
}

// The smoothing's arithmetic in 16-bit lanes, over a vector type (Sse2Vector.h): every sum
// p x (256 - f) + q x f is at most 255 x 256, so unsigned 16-bit arithmetic is exact and the
// shifts are the reference's divisions.
//
// (a x (256 - f) + b x f) >> 8 per 16-bit lane, given 256 - f.
template <typename V>
inline typename V::T Lerp(typename V::T a, typename V::T b, typename V::T f, typename V::T fInverse) {
  return V::ShiftRight16By8(V::Add16(V::MultiplyLow16(a, fInverse), V::MultiplyLow16(b, f)));
}

// Four fractions in 32-bit lanes, f0..f3 (in each 128-bit half), spread over four 16-bit
// lanes each: [f0 x4, f1 x4] and [f2 x4, f3 x4].
template <typename V>
inline void SpreadFractions(typename V::T f, typename V::T& f01, typename V::T& f23) {
  const typename V::T f16 = V::Pack32To16(f, f);
  const typename V::T pairs = V::UnpackLow16(f16, f16);
  f01 = V::UnpackLow32(pairs, pairs);
  f23 = V::UnpackHigh32(pairs, pairs);
}

// Rows are drawn in bands of kBandRows, each band in tiles of kTileWidth columns: the source
// pixels of a tile lie in a small turned square, so its cache lines and pages stay at hand
// whatever the angle (a whole row at 45 degrees crosses a thousand source rows and more pages
// than the processor keeps translated). Every pixel is written at most once and from the
// source alone, so the order of the tiles does not change the result.
constexpr int32_t kBandRows = 64;
constexpr int32_t kTileWidth = 64;

// TMaskLevels::Admits, here with internal linkage like everything compiled per set.
inline bool Admitted(const TMaskLevels& levels, uint8_t maskValue) {
  const int32_t b = maskValue ^ levels.MaskXor;
  return b >= levels.Low && b < levels.High;
}

// Run(d, u, v, out, count) draws count pixels from position (u, v), all known drawable. With
// levels, only the pixels it admits are drawn. Only the destination rows `rows` are drawn.
template <typename Run, typename Pixel>
void DrawTiled(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor, int32_t cosFactor,
               TRowBand rows, bool smooth, Run run, Pixel pixel, const TMaskLevels* levels = nullptr) {
  const int32_t w = src.Width(), h = src.AbsHeight(), dw = dest.Width(), dh = dest.AbsHeight();
  const TDraw d{src.Row(0), static_cast<size_t>(src.Stride()), static_cast<uint32_t>(cosFactor),
                static_cast<uint32_t>(sinFactor), static_cast<size_t>(dest.Stride())};
  const uint64_t uLimit = smooth ? SmoothLimit(w) : NearestLimit(w);
  const uint64_t vLimit = smooth ? SmoothLimit(h) : NearestLimit(h);
  TRotoZoomRow starts[kBandRows];
  TRowRuns found;
  TRowRunList* const runs = ThreadRowRunLists(kBandRows);
  size_t next[kBandRows];  // per row, the first run that the tiles to come may still reach
  for (int32_t band = rows.Begin; band < rows.End; band += kBandRows) {
    const int32_t count = rows.End - band < kBandRows ? rows.End - band : kBandRows;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t y = band + i;
      next[i] = 0;
      runs[i].Clear();
      starts[i] = RotoZoomRowStart(w, h, dw, dh, cx, cy, sinFactor, cosFactor, y);
      if (FindRowRuns(starts[i].U, cosFactor, uLimit, starts[i].V, sinFactor, vLimit, dw, found)) {
        runs[i].Set(found, levels, y, dw);
        continue;
      }
      // A row that wraps too often for runs (factors far beyond any zoom): the reference's
      // per-pixel test, at once.
      uint8_t* out = dest.Row(y);
      const uint8_t* m = levels ? levels->Mask->Row(y) : nullptr;
      uint32_t u = starts[i].U, v = starts[i].V;
      for (int32_t x = 0; x < dw; ++x, u += d.C, v += d.S)
        if (u < uLimit && v < vLimit && (!m || Admitted(*levels, m[x])))
          pixel(d, u, v, out + size_t{4} * static_cast<uint32_t>(x));
    }
    for (int32_t left = 0; left < dw; left += kTileWidth) {
      const int32_t right = dw - left < kTileWidth ? dw : left + kTileWidth;
      for (int32_t i = 0; i < count; ++i) {
        uint8_t* out = dest.Row(band + i);
        const TPixelRun* row = runs[i].Data();
        const size_t count = runs[i].Size();
        while (next[i] < count && row[next[i]].End <= left) ++next[i];
        for (size_t k = next[i]; k < count && row[k].Begin < right; ++k) {
          const int32_t begin = row[k].Begin > left ? row[k].Begin : left;
          const int32_t end = row[k].End < right ? row[k].End : right;
          if (begin >= end) continue;
          const uint32_t x = static_cast<uint32_t>(begin);
          run(d, starts[i].U + d.C * x, starts[i].V + d.S * x, out + size_t{4} * x, end - begin);
        }
      }
    }
  }
}

}  // namespace
}  // namespace corvelle
