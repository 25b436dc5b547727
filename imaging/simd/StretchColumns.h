// What the fast stretches share: the column table, computed once per stretch (every row
// samples the same columns), the interleaved source row pair, and the reference's
// arithmetic for the pixels that the vector loops leave out.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/FastDIB.h"

namespace corvelle {

struct TStretchColumns {
  std::vector<uint32_t> Index;  // ix, the left source column
  std::vector<uint32_t> Entry;  // 8 x ix: where column ix starts in a TPairRow's lanes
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

// The two source rows interleaved for pmaddwd: entry k holds [top, bottom] of channels 0-3
// of source column k in 16-bit lanes (at 24 bits channel 3 is some other byte, whose result
// is never stored), and entry sw repeats entry sw - 1, so that column ix + 1 is always there
// (the last column stands in for its own missing neighbour). Rebuilt only when the rows
// change: neighbouring destination rows often sample the same two.
struct TPairRow {
  std::vector<int16_t> Lanes;  // 8 a column
  const uint8_t* Top = nullptr;
  const uint8_t* Bottom = nullptr;
  explicit TPairRow(int32_t sw) : Lanes((static_cast<size_t>(sw) + 2) * 8) {}
  const int16_t* Column(uint32_t k) const { return Lanes.data() + size_t{8} * k; }
  const int16_t* At(uint32_t entry) const { return Lanes.data() + entry; }
};

// Columns k .. sw - 1 of the pair row, and the repeated entry sw, by plain arithmetic.
void FinishPairRow(TPairRow& pairs, int32_t sw, int channels, int32_t k);

// Columns from .. dw - 1 of a row, as the reference computes them.
void StretchRowTail(const TStretchRow& row, const TStretchColumns& columns, int32_t sw, int channels, int32_t from,
                    int32_t dw, uint8_t* out);

}  // namespace corvelle
