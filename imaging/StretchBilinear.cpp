// StretchBilinear: the 16.16 fixed-point bilinear stretch.
//
// Positions and steps are 16.16 values in 32 bits. They are accumulated in uint32_t, where
// wrapping is defined (the add after a row's last pixel may pass INT32_MAX), and read as
// int32_t only to test their sign. The weights are unsigned 32-bit products.
#include <cstdint>

#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/Kernels.h"
#include "imaging/TransitionOps.h"

namespace corvelle {
namespace {

// Whether there is anything to stretch; Exception for buffers the stretch cannot take.
bool StretchArguments(const TFastDIB& source, const TFastDIB& dest) {
  if (!source.HasStorage() || !dest.HasStorage()) return false;
  const int32_t sw = source.Width(), sh = source.AbsHeight();
  if (sw == 0 || sh == 0 || dest.Width() == 0 || dest.AbsHeight() == 0) return false;

  if (dest.Bpp() != 24 && dest.Bpp() != 32) throw Exception("StretchBilinear needs 24 or 32 bits per pixel");
  if (source.Bpp() != dest.Bpp()) throw Exception("StretchBilinear needs source and destination of one depth");
  // SW * 65536 and SH * 65536 must fit a 32-bit signed integer.
  if (sw >= 32768 || sh >= 32768) throw Exception("StretchBilinear source too large");
  return true;
}

}  // namespace

void StretchBilinearReference(const TFastDIB& source, TFastDIB& dest, TRowBand rows) {
  if (!StretchArguments(source, dest)) return;
  const int32_t sw = source.Width(), sh = source.AbsHeight();
  const int32_t dw = dest.Width(), dh = dest.AbsHeight();

  const int channels = dest.Bpp() / 8;
  const int32_t xStep = (sw * 65536) / dw;
  const int32_t yStep = (sh * 65536) / dh;

  // The position of the band's first row, as the additions from row 0 would reach it.
  uint32_t y =
      static_cast<uint32_t>((yStep >> 1) - 32768) + static_cast<uint32_t>(yStep) * static_cast<uint32_t>(rows.Begin);
  for (int32_t row = rows.Begin; row < rows.End; ++row) {
    uint32_t iy, fy, wy;
    if (static_cast<int32_t>(y) < 0) {
      iy = 0;
      fy = 0;
      wy = 65536;
    } else {
      iy = y >> 16;
      fy = y & 65535;
      wy = 65536 - fy;
    }
    const uint32_t iy2 = iy < static_cast<uint32_t>(sh - 1) ? iy + 1 : iy;
    const uint8_t* row1 = source.Row(static_cast<int32_t>(iy));
    const uint8_t* row2 = source.Row(static_cast<int32_t>(iy2));
    uint8_t* out = dest.Row(row);

    uint32_t x = static_cast<uint32_t>((xStep >> 1) - 32768);
    for (int32_t col = 0; col < dw; ++col) {
      uint32_t ix, fx;
      if (static_cast<int32_t>(x) < 0) {
        ix = 0;
        fx = 0;
      } else {
        ix = x >> 16;
        fx = x & 65535;
      }
      const uint32_t ix2 = ix < static_cast<uint32_t>(sw - 1) ? ix + 1 : ix;

      const uint32_t w2 = (wy * fx) >> 16;  // (iy, ix2)
      const uint32_t w1 = wy - w2;          // (iy, ix)
      const uint32_t w4 = (fy * fx) >> 16;  // (iy2, ix2)
      const uint32_t w3 = fy - w4;          // (iy2, ix)

      const uint8_t* p1 = row1 + ix * channels;
      const uint8_t* p2 = row1 + ix2 * channels;
      const uint8_t* p3 = row2 + ix * channels;
      const uint8_t* p4 = row2 + ix2 * channels;
      for (int c = 0; c < channels; ++c)
        out[c] = static_cast<uint8_t>((p1[c] * w1 + p2[c] * w2 + p3[c] * w3 + p4[c] * w4 + 32768) >> 16);

      out += channels;
      x += static_cast<uint32_t>(xStep);
    }
    y += static_cast<uint32_t>(yStep);
  }
}

void TFastDIB::StretchBilinear(TFastDIB& dest, TBandPool* pool) const {
  if (!StretchArguments(*this, dest)) return;
  TStretchKernel* const kernel = Kernels().StretchBilinear;
  // Into itself, a row reads rows that the stretch has already written: one band, in order.
  RunInBands(this == &dest ? nullptr : pool, dest.AbsHeight(), [&](TRowBand rows) { kernel(*this, dest, rows); });
}

void TFastDIB::StretchBilinearBehind(TFastDIB& dest, TBandPool* pool) const {
  if (!StretchArguments(*this, dest)) return;
  TStretchKernel* const kernel = Kernels().StretchBilinear;
  RunBehindInBands(this == &dest ? nullptr : pool, dest.AbsHeight(), [&](TRowBand rows) { kernel(*this, dest, rows); });
}

}  // namespace corvelle
