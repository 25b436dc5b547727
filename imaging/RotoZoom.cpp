// DrawRotoZoom: one 32-bit picture drawn rotated and zoomed about a centre into another.
//
// Per destination row the 16.16 source position is computed once; each pixel to the right
// adds the cosine factor to u and the sine factor to v. Everything wraps in 32 bits.
#include <cstring>

#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/Kernels.h"
#include "imaging/TransitionOps.h"

namespace corvelle {
namespace {

// The integer part of a 16.16 value read as a signed number: floor(u / 65536).
int32_t SignedWhole(uint32_t value) {
  return static_cast<int32_t>(value) >> 16;
}

// Nearest sampling: the source pixel (u >> 16, v >> 16), the positions taken unsigned so that
// a negative one lies far beyond any width. False where nothing is drawn.
bool NearestSample(const TFastDIB& src, uint32_t u, uint32_t v, uint8_t* out) {
  const uint32_t sx = u >> 16, sy = v >> 16;
  if (sx >= static_cast<uint32_t>(src.Width()) || sy >= static_cast<uint32_t>(src.AbsHeight())) return false;
  std::memcpy(out, src.Row(static_cast<int32_t>(sy)) + size_t{4} * sx, 4);
  return true;
}

// Smoothing with 8-bit fractions, all four bytes; drawn only where the whole 2x2 square lies
// inside the source.
bool SmoothPacked8Sample(const TFastDIB& src, uint32_t u, uint32_t v, uint8_t* out) {
  const int32_t w = src.Width(), h = src.AbsHeight();
  const int32_t sx = SignedWhole(u), sy = SignedWhole(v);
  if (sx < 0 || sx >= w - 1 || sy < 0 || sy >= h - 1) return false;
  const uint32_t fx = (u & 0xFFFFu) >> 8, fy = (v & 0xFFFFu) >> 8;
  const uint8_t* p00 = src.Row(sy) + size_t{4} * static_cast<uint32_t>(sx);
  const uint8_t* p10 = p00 + 4;
  const uint8_t* p01 = src.Row(sy + 1) + size_t{4} * static_cast<uint32_t>(sx);
  const uint8_t* p11 = p01 + 4;
  for (int i = 0; i < 4; ++i) {
    const uint32_t top = (p00[i] * (256u - fx) + p10[i] * fx) >> 8;
    const uint32_t bottom = (p01[i] * (256u - fx) + p11[i] * fx) >> 8;
    out[i] = static_cast<uint8_t>((top * (256u - fy) + bottom * fy) >> 8);
  }
  return true;
}

// Every destination pixel of `rows` that `drawn(x, y)` admits, sampled along the rows in
// increasing order, left to right.
template <class Sample, class Drawn>
void DrawRows(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor, int32_t cosFactor,
              TRowBand rows, Sample sample, Drawn drawn) {
  const int32_t w = src.Width(), h = src.AbsHeight(), dw = dest.Width(), dh = dest.AbsHeight();
  const uint32_t s = static_cast<uint32_t>(sinFactor), c = static_cast<uint32_t>(cosFactor);
  for (int32_t y = rows.Begin; y < rows.End; ++y) {
    TRotoZoomRow pos = RotoZoomRowStart(w, h, dw, dh, cx, cy, sinFactor, cosFactor, y);
    uint8_t* out = dest.Row(y);
    for (int32_t x = 0; x < dw; ++x, pos.U += c, pos.V += s, out += 4)
      if (drawn(x, y)) sample(src, pos.U, pos.V, out);
  }
}

constexpr auto kEveryPixel = [](int32_t, int32_t) { return true; };

}  // namespace

void RotoZoomNearestReference(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                              int32_t cosFactor, TRowBand rows) {
  DrawRows(src, dest, cx, cy, sinFactor, cosFactor, rows, NearestSample, kEveryPixel);
}

void RotoZoomSmoothPacked8Reference(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                                    int32_t cosFactor, TRowBand rows) {
  DrawRows(src, dest, cx, cy, sinFactor, cosFactor, rows, SmoothPacked8Sample, kEveryPixel);
}

void RotoZoomMaskedReference(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                             int32_t cosFactor, bool smooth, const TMaskLevels& levels, TRowBand rows) {
  const auto drawn = [&](int32_t x, int32_t y) { return levels.Admits(levels.Mask->Row(y)[x]); };
  if (smooth)
    DrawRows(src, dest, cx, cy, sinFactor, cosFactor, rows, SmoothPacked8Sample, drawn);
  else
    DrawRows(src, dest, cx, cy, sinFactor, cosFactor, rows, NearestSample, drawn);
}

bool RotoZoomPixel(const TFastDIB& src, int32_t destWidth, int32_t destHeight, int32_t cx, int32_t cy,
                   int32_t sinFactor, int32_t cosFactor, bool smooth, int32_t x, int32_t y, uint8_t* out) {
  const TRotoZoomRow row =
      RotoZoomRowStart(src.Width(), src.AbsHeight(), destWidth, destHeight, cx, cy, sinFactor, cosFactor, y);
  const uint32_t u = row.U + static_cast<uint32_t>(cosFactor) * static_cast<uint32_t>(x);
  const uint32_t v = row.V + static_cast<uint32_t>(sinFactor) * static_cast<uint32_t>(x);
  return smooth ? SmoothPacked8Sample(src, u, v, out) : NearestSample(src, u, v, out);
}

void RotoZoomSmoothWide16Reference(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                                   int32_t cosFactor, TRowBand rows) {
  const int32_t w = src.Width(), h = src.AbsHeight(), dw = dest.Width(), dh = dest.AbsHeight();
  const uint32_t s = static_cast<uint32_t>(sinFactor), c = static_cast<uint32_t>(cosFactor);
  for (int32_t y = rows.Begin; y < rows.End; ++y) {
    TRotoZoomRow pos = RotoZoomRowStart(w, h, dw, dh, cx, cy, sinFactor, cosFactor, y);
    uint8_t* out = dest.Row(y);
    for (int32_t x = 0; x < dw; ++x, pos.U += c, pos.V += s, out += 4) {
      const int32_t sx = SignedWhole(pos.U), sy = SignedWhole(pos.V);
      if (sx < -1 || sx > w - 1 || sy < -1 || sy > h - 1) continue;
      const int32_t fx = static_cast<int32_t>(pos.U & 0xFFFFu), fy = static_cast<int32_t>(pos.V & 0xFFFFu);
      // A neighbour outside the source is replaced by what the destination pixel holds, so
      // the picture's edge fades into it over one pixel.
      auto at = [&](int32_t px, int32_t py) -> const uint8_t* {
        if (px < 0 || px >= w || py < 0 || py >= h) return out;
        return src.Row(py) + size_t{4} * static_cast<uint32_t>(px);
      };
      const uint8_t *p00 = at(sx, sy), *p10 = at(sx + 1, sy), *p01 = at(sx, sy + 1), *p11 = at(sx + 1, sy + 1);
      uint8_t result[3];
      for (int i = 0; i < 3; ++i) {
        // >> 16 of a negative product is floor division (arithmetic shift).
        const int32_t top = p00[i] + (((p10[i] - p00[i]) * fx) >> 16);
        const int32_t bottom = p01[i] + (((p11[i] - p01[i]) * fx) >> 16);
        result[i] = static_cast<uint8_t>(top + (((bottom - top) * fy) >> 16));
      }
      std::memcpy(out, result, 3);  // the fourth byte keeps its value
    }
  }
}

void TFastDIB::DrawRotoZoom(TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor, int32_t cosFactor, bool smooth,
                            TBandPool* pool) const {
  // Nothing of an empty source can be drawn, and an empty destination has no pixel.
  if (Width() == 0 || AbsHeight() == 0 || dest.Width() == 0 || dest.AbsHeight() == 0) return;
  if (Bpp() != 32 || dest.Bpp() != 32) throw Exception("DrawRotoZoom needs 32-bit buffers");
  TRotoZoomKernel* const kernel = smooth ? Kernels().RotoZoomSmooth : Kernels().RotoZoomNearest;
  // A buffer drawn into itself reads rows that the same draw has written: one band, in order.
  RunInBands(this == &dest ? nullptr : pool, dest.AbsHeight(),
             [&](TRowBand rows) { kernel(*this, dest, cx, cy, sinFactor, cosFactor, rows); });
}

}  // namespace corvelle
