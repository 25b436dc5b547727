// The scalar references of every pixel operation that has a fast path (Kernels.h).
//
// Each one reads like its documented arithmetic and is the definition of its result: a fast
// path registered over one of them must equal it byte for byte. The TFastDIB methods and
// MaskDissolve check their arguments and then call these, so the references themselves
// expect buffers that have passed those checks (formats and sizes as stated below, no empty
// buffer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/BandPool.h"
#include "imaging/FastDIB.h"

namespace corvelle {

// ---- CopyRect and CopyFrom ----------------------------------------------------------------

// `rows` rows of `rowBytes` bytes, row i from src + i * srcStride to dest + i * destStride, in
// increasing i, each with memmove.
void CopyRowsReference(uint8_t* dest, ptrdiff_t destStride, const uint8_t* src, ptrdiff_t srcStride, size_t rowBytes,
                       size_t rows);

// ---- StretchBilinear --------------------------------------------------------------------

// Bilinear 16.16 stretch of Source into the rows `rows` of Dest (both 24 or both 32 bits);
// Dest keeps its size.
void StretchBilinearReference(const TFastDIB& source, TFastDIB& dest, TRowBand rows);

// ---- Resample, filter 11: a Gaussian of standard deviation 1 cut off at radius 4 ----------

inline constexpr int kGaussianFilter = 11;
inline constexpr double kGaussianRadius = 4.0;

// g(t) = e^(-t^2 / 2) / sqrt(2 pi) for |t| < 4, else 0.
double GaussianKernel(double t);

// The taps of one pass along one axis, computed once per pass: destination index i reads
// source indices First[i] .. First[i] + Count[i] - 1 with the weights starting at
// Weights[Offset[i]], and divides by Total[i] (at least 1). Taps outside the source are
// already left out.
struct TResampleTaps {
  std::vector<int32_t> First;
  std::vector<int32_t> Count;
  std::vector<size_t> Offset;
  std::vector<int32_t> Weights;
  std::vector<int64_t> Total;
};
TResampleTaps GaussianTaps(int32_t sourceCount, int32_t destCount);

// Both 8 bits per pixel, non-empty; dest keeps its size. Horizontal pass into a temporary
// 8-bit image of dest's width and src's height, then the vertical pass into dest.
void ResampleGaussianReference(const TFastDIB& src, TFastDIB& dest);

// ---- DrawRotoZoom -----------------------------------------------------------------------

// 16.16 source position of destination pixel (0, y), and the per-pixel increments: u grows
// by the cosine factor and v by the sine factor for each pixel to the right. The arithmetic
// wraps, as 32-bit two's complement does.
struct TRotoZoomRow {
  uint32_t U;
  uint32_t V;
};
inline TRotoZoomRow RotoZoomRowStart(int32_t srcWidth, int32_t srcHeight, int32_t destWidth, int32_t destHeight,
                                     int32_t cx, int32_t cy, int32_t sinFactor, int32_t cosFactor, int32_t y) {
  const uint32_t ucx = static_cast<uint32_t>(cx), ucy = static_cast<uint32_t>(cy);
  const uint32_t s = static_cast<uint32_t>(sinFactor), c = static_cast<uint32_t>(cosFactor);
  const uint32_t dx = 0u - ucx;                        // x - cx at x = 0
  const uint32_t dy = static_cast<uint32_t>(y) - ucy;  // y - cy
  const uint32_t shiftX = (static_cast<uint32_t>(srcWidth) - static_cast<uint32_t>(destWidth)) * 32768u;
  const uint32_t shiftY = (static_cast<uint32_t>(srcHeight) - static_cast<uint32_t>(destHeight)) * 32768u;
  return {ucx * 65536u + c * dx - s * dy + shiftX, ucy * 65536u + s * dx + c * dy + shiftY};
}

// Source and dest 32 bits per pixel, non-empty; sizes may differ. The rows `rows` of dest
// are drawn; pixels whose source position is not drawable keep their content.
void RotoZoomNearestReference(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                              int32_t cosFactor, TRowBand rows);
// Smoothing as processors with MMX draw it: 8-bit fractions, all four bytes, only where the
// whole 2x2 square lies inside the source.
void RotoZoomSmoothPacked8Reference(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                                    int32_t cosFactor, TRowBand rows);
// Smoothing as processors without MMX draw it: 16-bit fractions rounded down, three bytes,
// and the edge fades over one pixel into what the destination held.
void RotoZoomSmoothWide16Reference(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                                   int32_t cosFactor, TRowBand rows);

// The pixels of a frame that one part of the mask dissolve needs: those whose level
// b = mask ^ MaskXor lies in [Low, High). Mask is 8 bits per pixel, of the destination's size.
struct TMaskLevels {
  const TFastDIB* Mask;
  uint8_t MaskXor;
  int32_t Low, High;
  bool Admits(uint8_t maskValue) const {
    const int32_t b = maskValue ^ MaskXor;
    return b >= Low && b < High;
  }
};

// DrawRotoZoom without smoothing or with the Packed8 smoothing, writing only the destination
// pixels of `rows` that `levels` admits; all others keep their content. Sizes as above.
void RotoZoomMaskedReference(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                             int32_t cosFactor, bool smooth, const TMaskLevels& levels, TRowBand rows);

// The one pixel (x, y) of such a draw into a destination of destWidth x destHeight: false
// where the draw leaves it alone.
bool RotoZoomPixel(const TFastDIB& src, int32_t destWidth, int32_t destHeight, int32_t cx, int32_t cy,
                   int32_t sinFactor, int32_t cosFactor, bool smooth, int32_t x, int32_t y, uint8_t* out);

// ---- CrossBlend -------------------------------------------------------------------------

// dest := B + floor((A - B) * weight / 256) for every byte of the pixel data of the rows
// `rows`. The three buffers have the same width, height and depth, and are not empty.
void CrossBlendReference(TFastDIB& dest, const TFastDIB& a, const TFastDIB& b, int32_t weight, TRowBand rows);

// ---- The mask dissolve ------------------------------------------------------------------

// One frame: with b = mask ^ maskXor, pixels with b < threshold take incoming's colour, those
// with b < threshold + 32 blend towards it by (threshold - b + 32) / 32 from their current
// value, the rest stay; the fourth byte is never written. Pixels with b < fromLevel (0..256)
// stay as well. Dest and incoming 32 bits per pixel, mask 8 bits, all of one size, not
// empty; the rows `rows` are drawn.
void MaskDissolveReference(TFastDIB& dest, const TFastDIB& incoming, const TFastDIB& mask, uint8_t maskXor,
                           int32_t threshold, int32_t fromLevel, TRowBand rows);

}  // namespace corvelle
