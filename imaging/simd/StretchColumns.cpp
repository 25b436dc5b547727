/*
 * Maps destination pixels to source positions in 16.16 fixed point and does the scalar part of a
 * bilinear stretch. The column table is built once per stretch. Each row then gets its two source
 * rows and weights, the column sums that a vector loop left unfinished, and last the pixels from
 * the vector end onward.
 */
#include "imaging/simd/StretchColumns.h"

namespace corvelle {

TStretchColumns StretchColumnTable(int32_t sw, int32_t dw, int channels) {
  TStretchColumns columns;
  columns.Index.resize(static_cast<size_t>(dw));
  columns.Entry.resize(static_cast<size_t>(dw));
  columns.Fx.assign((static_cast<size_t>(dw) + 15) / 16 * 16, 0);
  const int32_t xStep = (sw * 65536) / dw;
  // Starts half a step in, less half a source pixel, so that pixel centres line up. With sw = 2
  // and dw = 4 the step is 32768 and x runs -16384, 16384, 49152, 81920; the negative one clamps
  // to column 0, fraction 0.
  uint32_t x = static_cast<uint32_t>((xStep >> 1) - 32768);
  for (int32_t col = 0; col < dw; ++col, x += static_cast<uint32_t>(xStep)) {
    uint32_t ix = 0, fx = 0;
    if (static_cast<int32_t>(x) >= 0) {
      ix = x >> 16;
      fx = x & 65535;
    }
    columns.Index[static_cast<size_t>(col)] = ix;
    columns.Entry[static_cast<size_t>(col)] = 8 * ix;
    columns.Fx[static_cast<size_t>(col)] = static_cast<uint16_t>(fx);
  }
  columns.Interior = channels == 4 ? dw : dw - 1;
  return columns;
}

TStretchRow StretchRowAt(const TFastDIB& source, uint32_t y) {
  const int32_t sh = source.AbsHeight();
  uint32_t iy = 0, fy = 0, wy = 65536;
  if (static_cast<int32_t>(y) >= 0) {
    iy = y >> 16;
    fy = y & 65535;
    wy = 65536 - fy;
  }
  // The last source row is its own lower neighbour, so no row past the end is read.
  const uint32_t iy2 = iy < static_cast<uint32_t>(sh - 1) ? iy + 1 : iy;
  return {source.Row(static_cast<int32_t>(iy)), source.Row(static_cast<int32_t>(iy2)), wy, fy};
}

void FinishColumnSums(TColumnSums& sums, const TStretchRow& row, int32_t sw, int channels, int32_t k) {
  const size_t ch = static_cast<size_t>(channels);
  // Runs through k = sw, whose entry repeats the last column with zero differences.
  for (; k <= sw; ++k) {
    const size_t c1 = static_cast<size_t>(k < sw ? k : sw - 1);
    const size_t c2 = c1 + 1 < static_cast<size_t>(sw) ? c1 + 1 : c1;
    const size_t at = size_t{8} * static_cast<uint32_t>(k);
    for (size_t c = 0; c < 4; ++c) {
      const bool real = c < ch;
      const int32_t p1 = real ? row.Top[c1 * ch + c] : 0, p3 = real ? row.Bottom[c1 * ch + c] : 0;
      const int32_t p2 = real ? row.Top[c2 * ch + c] : 0, p4 = real ? row.Bottom[c2 * ch + c] : 0;
      sums.Diffs[at + 2 * c] = static_cast<int16_t>(p2 - p1);
      sums.Diffs[at + 2 * c + 1] = static_cast<int16_t>(p4 - p3);
      sums.Sums[at / 2 + c] =
          static_cast<int32_t>(row.Wy * static_cast<uint32_t>(p1) + row.Fy * static_cast<uint32_t>(p3)) +
          32768 * (p2 - p1 + p4 - p3) + 32768;
    }
  }
}

void StretchRowTail(const TStretchRow& row, const TStretchColumns& columns, int32_t sw, int channels, int32_t from,
                    int32_t dw, uint8_t* out) {
  for (int32_t col = from; col < dw; ++col) {
    const uint32_t ix = columns.Index[static_cast<size_t>(col)];
    const uint32_t ix2 = ix < static_cast<uint32_t>(sw - 1) ? ix + 1 : ix;
    const uint32_t fx = columns.Fx[static_cast<size_t>(col)];
    // Subtracting w2 gives its truncated remainder to w1, so the four weights total exactly 65536
    // and a result cannot exceed 255. The product peaks at 65536 x 65535, which still fits 32
    // unsigned bits.
    const uint32_t w2 = (row.Wy * fx) >> 16, w1 = row.Wy - w2;
    const uint32_t w4 = (row.Fy * fx) >> 16, w3 = row.Fy - w4;
    const size_t c1 = ix * static_cast<size_t>(channels), c2 = ix2 * static_cast<size_t>(channels);
    const uint8_t *p1 = row.Top + c1, *p2 = row.Top + c2, *p3 = row.Bottom + c1, *p4 = row.Bottom + c2;
    uint8_t* o = out + static_cast<size_t>(col) * static_cast<size_t>(channels);
    for (int c = 0; c < channels; ++c)
      o[c] = static_cast<uint8_t>((p1[c] * w1 + p2[c] * w2 + p3[c] * w3 + p4[c] * w4 + 32768) >> 16);
  }
}

}  // namespace corvelle
