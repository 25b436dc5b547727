#include "imaging/simd/ResampleLines.h"

#include "imaging/simd/FastPaths.h"

#if defined(CORVELLE_X86_64)
#include <emmintrin.h>
#endif

namespace corvelle {

bool UsableWithLines(const TResampleTaps& taps) {
  for (int64_t total : taps.Total)
    if (total >= (int64_t{1} << 23)) return false;
  return true;
}

TLineTaps LineTaps(const TResampleTaps& taps) {
  TLineTaps lines;
  const size_t n = taps.First.size();
  lines.First = taps.First;
  lines.Pairs.resize(n);
  lines.Offset.resize(n);
  lines.Multiplier.resize(n);
  lines.Shift.resize(n);
  lines.Half.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const int32_t count = taps.Count[i];
    const int32_t* weight = taps.Weights.data() + taps.Offset[i];
    lines.Pairs[i] = (count + 1) / 2;
    lines.Offset[i] = lines.Weights.size();
    for (int32_t j = 0; j < count; j += 2) {
      // Every weight is below 2^15 (at most 65536 / sqrt(2 pi)), so pmaddwd takes it as is.
      const uint32_t second = j + 1 < count ? static_cast<uint32_t>(weight[j + 1]) : 0u;
      lines.Weights.push_back(static_cast<uint32_t>(weight[j]) | second << 16);
    }
    const uint64_t total = static_cast<uint64_t>(taps.Total[i]);
    uint32_t l = 0;
    while ((uint64_t{1} << l) < total) ++l;
    const uint64_t power = uint64_t{1} << (31 + l);
    lines.Multiplier[i] = static_cast<uint32_t>((power + total - 1) / total);
    lines.Shift[i] = 31 + l;
    lines.Half[i] = static_cast<uint32_t>(total / 2);
  }
  return lines;
}

TPlane::TPlane(int32_t lines, int32_t length)
    : Lines(lines),
      Length(length),
      Stride((static_cast<size_t>(length) + 31) / 32 * 32),
      Bytes(Stride * (static_cast<size_t>(lines) + 1), 0) {}

#if defined(CORVELLE_X86_64)
namespace {

// A 16 x 16 block of bytes transposed in registers: four rounds of interleaving.
void Transpose16(const uint8_t* from, size_t fromStride, uint8_t* to, size_t toStride) {
  __m128i r[16];
  for (int i = 0; i < 16; ++i) r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * fromStride));
  // After round n, an element of 2^n bytes holds 2^n consecutive rows of one column.
  __m128i t[16];
  for (int i = 0; i < 8; ++i) {  // t[i], t[i + 8]: rows 2i, 2i + 1 of columns 0-7, 8-15
    t[i] = _mm_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
    t[i + 8] = _mm_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
  }
  for (int g = 0; g < 4; ++g) {  // r[g + 4q]: rows 4g .. 4g + 3 of columns 4q .. 4q + 3
    r[g] = _mm_unpacklo_epi16(t[2 * g], t[2 * g + 1]);
    r[g + 4] = _mm_unpackhi_epi16(t[2 * g], t[2 * g + 1]);
    r[g + 8] = _mm_unpacklo_epi16(t[2 * g + 8], t[2 * g + 9]);
    r[g + 12] = _mm_unpackhi_epi16(t[2 * g + 8], t[2 * g + 9]);
  }
  for (int h = 0; h < 2; ++h)  // t[h + 2p + 4q]: rows 8h .. 8h + 7 of columns 4q + 2p, 4q + 2p + 1
    for (int q = 0; q < 4; ++q) {
      t[h + 4 * q] = _mm_unpacklo_epi32(r[2 * h + 4 * q], r[2 * h + 1 + 4 * q]);
      t[h + 2 + 4 * q] = _mm_unpackhi_epi32(r[2 * h + 4 * q], r[2 * h + 1 + 4 * q]);
    }
  for (int j = 0; j < 16; j += 2) {  // r[c]: rows 0 .. 15 of column c
    r[j] = _mm_unpacklo_epi64(t[j], t[j + 1]);
    r[j + 1] = _mm_unpackhi_epi64(t[j], t[j + 1]);
  }
  for (int i = 0; i < 16; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * toStride), r[i]);
}

}  // namespace
#endif

void Transpose(const uint8_t* from, size_t fromStride, int32_t rows, int32_t columns, uint8_t* to, size_t toStride) {
  const auto at = [](int32_t i, size_t stride) { return static_cast<size_t>(i) * stride; };
  int32_t r0 = 0;
#if defined(CORVELLE_X86_64)
  for (; r0 + 16 <= rows; r0 += 16) {
    int32_t c0 = 0;
    for (; c0 + 16 <= columns; c0 += 16)
      Transpose16(from + at(r0, fromStride) + static_cast<size_t>(c0), fromStride, to + at(c0, toStride) + r0,
                  toStride);
    for (int32_t c = c0; c < columns; ++c)
      for (int32_t r = r0; r < r0 + 16; ++r)
        to[at(c, toStride) + static_cast<size_t>(r)] = from[at(r, fromStride) + static_cast<size_t>(c)];
  }
#endif
  for (int32_t r = r0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c)
      to[at(c, toStride) + static_cast<size_t>(r)] = from[at(r, fromStride) + static_cast<size_t>(c)];
}

}  // namespace corvelle
