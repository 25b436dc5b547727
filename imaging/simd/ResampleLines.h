// What the fast Gaussian resamplings share.
//
// Both passes are run as one operation on lines: output line i is the weighted sum of input
// lines First[i] .. First[i] + Count[i] - 1, element by element, divided by Total[i] with
// rounding. The vertical pass is that directly (lines are rows); the horizontal pass is that
// on the transposed source (lines are columns), and its result is transposed back. So the
// vector loops always run along contiguous bytes, with one set of weights per output line.
//
// The division (n + Total div 2) div Total is done by a multiplication: for n < 2^31 and
// l = ceil(log2 Total), m = ceil(2^(31 + l) / Total) < 2^32 gives n div Total =
// (n m) >> (31 + l) exactly. Every sum is at most 255 x Total, so the sums stay below 2^31
// whenever Total stays below 2^23 (it is about 65536 for this filter); UsableWithLines says
// whether that holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/TransitionOps.h"

namespace corvelle {

struct TLineTaps {
  std::vector<int32_t> First;
  std::vector<int32_t> Pairs;        // number of weight pairs of each output line
  std::vector<size_t> Offset;        // start of each line's pairs in Weights
  std::vector<uint32_t> Weights;     // pairs (weight j in the low half, weight j + 1 in the high half)
  std::vector<uint32_t> Multiplier;  // m
  std::vector<uint32_t> Shift;       // 31 + l
  std::vector<uint32_t> Half;        // Total div 2
};

// False when some total is too large for 32-bit sums.
bool UsableWithLines(const TResampleTaps& taps);
TLineTaps LineTaps(const TResampleTaps& taps);

// A plane of bytes whose lines are padded to a multiple of 32 bytes, with one spare line of
// zeros after the last, so the vector loops may read and write whole blocks and read one
// line past the end.
struct TPlane {
  int32_t Lines = 0, Length = 0;
  size_t Stride = 0;
  std::vector<uint8_t> Bytes;
  TPlane(int32_t lines, int32_t length);
  uint8_t* Line(int32_t i) { return Bytes.data() + static_cast<size_t>(i) * Stride; }
  const uint8_t* Line(int32_t i) const { return Bytes.data() + static_cast<size_t>(i) * Stride; }
};

// to[c x toStride + r] = from[r x fromStride + c] for the rows r < rows and the columns
// c < columns.
void Transpose(const uint8_t* from, size_t fromStride, int32_t rows, int32_t columns, uint8_t* to, size_t toStride);

}  // namespace corvelle
