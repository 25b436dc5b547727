// The fast Gaussian resamplings, written once over a vector type (Sse2Vector.h,
// Avx2Vector.h): both passes as weighted sums of whole lines (ResampleLines.h), V::kBytes
// bytes of a line at a time, two input lines per pmaddwd.
//
// Included by one fast-path file per instruction set, after that file has chosen its target
// and included the headers this one includes (FastPaths.h), so that everything here is
// compiled for it; hence the internal linkage.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "imaging/FastDIB.h"
#include "imaging/TransitionOps.h"
#include "imaging/simd/ResampleLines.h"

namespace corvelle {
namespace {  // one copy per instruction set, see above

// (n + half) div total for each 32-bit sum, by the multiplier of ResampleLines.h.
template <typename V>
inline typename V::T Divide(typename V::T sum, typename V::T half, typename V::T multiplier, __m128i shift) {
  const typename V::T n = V::Add32(sum, half);
  const typename V::T even = V::ShiftRight64(V::MultiplyEven32(n, multiplier), shift);
  const typename V::T odd = V::ShiftRight64(V::MultiplyEven32(V::ShiftRight64By32(n), multiplier), shift);
  return V::Or(even, V::ShiftLeft64By32(odd));
}

// V::kBytes bytes of output line i, from position x of the input lines. The unpacks and the
// packs undo each other (within each 128-bit half, for wider registers), so the bytes keep
// their order.
template <typename V>
void Block(const TPlane& in, const TLineTaps& taps, size_t i, size_t x, uint8_t* out) {
  using T = typename V::T;
  const T zero = V::Zero();
  T acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
  const uint8_t* line = in.Line(taps.First[i]) + x;
  const uint32_t* weight = taps.Weights.data() + taps.Offset[i];
  for (int32_t j = 0; j < taps.Pairs[i]; ++j, line += 2 * in.Stride) {
    const T w = V::Splat32(weight[j]);
    const T first = V::Load(line);
    // The second line of an odd count's last pair has the weight 0; it may be the plane's
    // spare line.
    const T second = V::Load(line + in.Stride);
    const T low = V::UnpackLow8(first, second), high = V::UnpackHigh8(first, second);
    acc0 = V::Add32(acc0, V::MultiplyAdd16(V::UnpackLow8(low, zero), w));
    acc1 = V::Add32(acc1, V::MultiplyAdd16(V::UnpackHigh8(low, zero), w));
    acc2 = V::Add32(acc2, V::MultiplyAdd16(V::UnpackLow8(high, zero), w));
    acc3 = V::Add32(acc3, V::MultiplyAdd16(V::UnpackHigh8(high, zero), w));
  }
  const T half = V::Splat32(taps.Half[i]);
  const T multiplier = V::Splat32(taps.Multiplier[i]);
  const __m128i shift = _mm_cvtsi32_si128(static_cast<int32_t>(taps.Shift[i]));
  // Every quotient is at most 255: the saturating packs are exact.
  const T result =
      V::Pack16To8(V::Pack32To16(Divide<V>(acc0, half, multiplier, shift), Divide<V>(acc1, half, multiplier, shift)),
                   V::Pack32To16(Divide<V>(acc2, half, multiplier, shift), Divide<V>(acc3, half, multiplier, shift)));
  V::Store(out, result);
}

// Output line i, `length` bytes, into out; `slack` says whether out may take a whole last
// block (a plane's padded line) or only its bytes (a buffer's row).
template <typename V>
void FilterLine(const TPlane& in, const TLineTaps& taps, size_t i, int32_t length, uint8_t* out, bool slack) {
  const size_t n = static_cast<size_t>(length);
  size_t x = 0;
  for (; x + V::kBytes <= n; x += V::kBytes) Block<V>(in, taps, i, x, out + x);
  if (x == n) return;
  if (slack) return Block<V>(in, taps, i, x, out + x);
  alignas(32) uint8_t last[V::kBytes];
  Block<V>(in, taps, i, x, last);
  std::memcpy(out + x, last, n - x);
}

template <typename V>
void ResampleWith(const TFastDIB& src, TFastDIB& dest) {
  const int32_t sw = src.Width(), sh = src.AbsHeight(), dw = dest.Width(), dh = dest.AbsHeight();
  const TResampleTaps across = GaussianTaps(sw, dw), down = GaussianTaps(sh, dh);
  if (!UsableWithLines(across) || !UsableWithLines(down)) return ResampleGaussianReference(src, dest);

  // Horizontal pass on the columns: the source transposed, so that a source column is a line;
  // the output columns are filtered sixteen at a time into a small block and transposed into
  // the temporary image of dest's width and src's height.
  TPlane columns(sw, sh);
  Transpose(src.Row(0), static_cast<size_t>(src.Stride()), sh, sw, columns.Bytes.data(), columns.Stride);
  const TLineTaps acrossLines = LineTaps(across);
  TPlane block(16, sh), temp(sh, dw);
  for (int32_t x0 = 0; x0 < dw; x0 += 16) {
    const int32_t n = std::min(16, dw - x0);
    for (int32_t i = 0; i < n; ++i)
      FilterLine<V>(columns, acrossLines, static_cast<size_t>(x0 + i), sh, block.Line(i), true);
    Transpose(block.Bytes.data(), block.Stride, n, sh, temp.Bytes.data() + x0, temp.Stride);
  }

  // Vertical pass on the rows, straight into dest.
  const TLineTaps downLines = LineTaps(down);
  for (int32_t y = 0; y < dh; ++y) FilterLine<V>(temp, downLines, static_cast<size_t>(y), dw, dest.Row(y), false);
}

}  // namespace
}  // namespace corvelle
