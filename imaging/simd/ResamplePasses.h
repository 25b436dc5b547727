// The two passes of the fast Gaussian resamplings, around a block kernel of one instruction
// set: Kernel::kBlock bytes of one output line from position x of the input lines
// (ResampleLines.h).
//
// Included by one fast-path file per instruction set, after that file has chosen its target
// and included the headers this one includes (FastPaths.h), so that everything here is
// compiled for it; hence the internal linkage.
#pragma once

#include <algorithm>
#include <cstring>

#include "imaging/FastDIB.h"
#include "imaging/TransitionOps.h"
#include "imaging/simd/ResampleLines.h"

namespace corvelle {
namespace {  // one copy per instruction set, see above

// Output line i, `length` bytes, into out; `slack` says whether out may take a whole last
// block (a plane's padded line) or only its bytes (a buffer's row).
template <typename Kernel>
void FilterLine(const TPlane& in, const TLineTaps& taps, size_t i, int32_t length, uint8_t* out, bool slack) {
  const size_t n = static_cast<size_t>(length);
  size_t x = 0;
  for (; x + Kernel::kBlock <= n; x += Kernel::kBlock) Kernel::Block(in, taps, i, x, out + x);
  if (x == n) return;
  if (slack) return Kernel::Block(in, taps, i, x, out + x);
  alignas(32) uint8_t last[Kernel::kBlock];
  Kernel::Block(in, taps, i, x, last);
  std::memcpy(out + x, last, n - x);
}

template <typename Kernel>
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
      FilterLine<Kernel>(columns, acrossLines, static_cast<size_t>(x0 + i), sh, block.Line(i), true);
    Transpose(block.Bytes.data(), block.Stride, n, sh, temp.Bytes.data() + x0, temp.Stride);
  }

  // Vertical pass on the rows, straight into dest.
  const TLineTaps downLines = LineTaps(down);
  for (int32_t y = 0; y < dh; ++y) FilterLine<Kernel>(temp, downLines, static_cast<size_t>(y), dw, dest.Row(y), false);
}

}  // namespace
}  // namespace corvelle
