// What the fast stretches share: the column table, computed once per stretch (every row
// samples the same columns), a destination row's two source rows and weights, the column
// sums formed once per row from them, and the reference's arithmetic for the pixels that
// the vector loops leave out.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/FastDIB.h"

namespace corvelle {

struct TStretchColumns {
  std::vector<uint32_t> Index;  // ix, the left source column
  std::vector<uint32_t> Entry;  // 8 x ix: where column ix starts in a TColumnSums' Diffs
  std::vector<uint16_t> Fx;     // the 16-bit fraction; padded with zeros to a multiple of 16
  // Columns 0 .. Interior - 1 may be stored four bytes a pixel: all of them at 32 bits; at
  // 24 bits all but the last, so that each store's fourth byte belongs to a column written
  // after it.
  int32_t Interior = 0;
};
TStretchColumns StretchColumnTable(int32_t sw, int32_t dw, int channels);

// The two source rows and the weights of one destination row.
struct TStretchRow {
  const uint8_t* Top;
  const uint8_t* Bottom;
  uint32_t Wy, Fy;
};
TStretchRow StretchRowAt(const TFastDIB& source, uint32_t y);

// What one destination row needs of each source column k, formed once per row from the two
// source rows rather than once per output pixel: Sums[k] = wy p1 + fy p3 + 32768 (dTop +
// dBottom) + 32768 in 32-bit lanes, and Diffs[k] = [dTop, dBottom] = [p2 - p1, p4 - p3] in
// 16-bit lanes, where p2 and p4 belong to column k + 1 (column sw - 1 stands in for its own
// missing neighbour, and entry sw repeats it, so that whole registers stay inside). Writing
// each column weight w as (w - 32768) + 32768 makes an output pixel
//   Sums[ix] + (w2 - 32768) dTop + (w4 - 32768) dBottom,
// one pmaddwd of signed 16-bit lanes, exact: every term stays far inside 32 bits. At 24 bits
// channel 3 is some other byte, whose result is never stored.
struct TColumnSums {
  std::vector<int32_t> Sums;   // 4 a column, so that column k starts at the same byte in both
  std::vector<int16_t> Diffs;  // 8 a column
  explicit TColumnSums(int32_t sw)
      : Sums((static_cast<size_t>(sw) + 2) * 4), Diffs((static_cast<size_t>(sw) + 2) * 8) {}
  const int32_t* SumsAt(uint32_t entry) const { return Sums.data() + entry / 2; }
  const int16_t* DiffsAt(uint32_t entry) const { return Diffs.data() + entry; }
};

// Entries k .. sw of the column sums, by plain arithmetic.
void FinishColumnSums(TColumnSums& sums, const TStretchRow& row, int32_t sw, int channels, int32_t k);

// Columns from .. dw - 1 of a row, as the reference computes them.
void StretchRowTail(const TStretchRow& row, const TStretchColumns& columns, int32_t sw, int channels, int32_t from,
                    int32_t dw, uint8_t* out);

}  // namespace corvelle
