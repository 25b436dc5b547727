// StretchBilinear with SSE2.
//
// Each output byte is (p1 w1 + p2 w2 + p3 w3 + p4 w4 + 32768) >> 16 with the reference's
// 16.16 weights, w1 = wy - w2 and w3 = fy - w4. Each row first forms, once per source column,
// the column's share that does not depend on the output column (TColumnSums,
// StretchColumns.h); each output pixel is then one pmaddwd of the column's differences with
// its (w2 - 32768, w4 - 32768). The row's vertical sums take the weights wy and fy (at most
// 65536) split into w >> 8 and w & 255, so that pmaddwd forms the exact 32-bit sums from
// 16-bit lanes: (sum of the high parts) x 256 + (sum of the low parts).
#include <emmintrin.h>

#include <vector>

#include "imaging/simd/FastPaths.h"
#include "imaging/simd/StretchColumns.h"

#if defined(CORVELLE_X86_64)

namespace corvelle {
namespace {

// The column weights (w2 - 32768, w4 - 32768) of a row, one 32-bit word a column (w2's in
// the low half).
void MakeRowWeights(const TStretchColumns& columns, uint32_t wy, uint32_t fy, std::vector<uint32_t>& weights) {
  const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  const __m128i wy16 = _mm_set1_epi16(static_cast<int16_t>(wy & 0xFFFF)),
                fy16 = _mm_set1_epi16(static_cast<int16_t>(fy));
  for (int32_t x = 0; x < columns.Interior; x += 8) {
    const __m128i fx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.Fx.data() + x));
    // w2 = (wy fx) >> 16, which is fx itself when wy = 65536; w4 = (fy fx) >> 16.
    const __m128i w2 = _mm_xor_si128(wy == 65536 ? fx : _mm_mulhi_epu16(fx, wy16), bias);
    const __m128i w4 = _mm_xor_si128(_mm_mulhi_epu16(fx, fy16), bias);
    uint32_t* to = weights.data() + x;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi16(w2, w4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4), _mm_unpackhi_epi16(w2, w4));
  }
}

// Two columns from top and bottom: [top, bottom] of each channel in 16-bit lanes.
template <int Channels>
inline void ColumnPairs(const uint8_t* top, const uint8_t* bottom, __m128i& first, __m128i& second) {
  __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top));
  __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom));
  if constexpr (Channels == 3) {
    t = _mm_unpacklo_epi32(t, _mm_srli_si128(t, 3));
    b = _mm_unpacklo_epi32(b, _mm_srli_si128(b, 3));
  }
  const __m128i both = _mm_unpacklo_epi8(t, b), zero = _mm_setzero_si128();
  first = _mm_unpacklo_epi8(both, zero);
  second = _mm_unpackhi_epi8(both, zero);
}

template <int Channels>
void BuildColumnSums(TColumnSums& sums, const TStretchRow& row, int32_t sw) {
  const uint32_t wy = row.Wy, fy = row.Fy;
  const __m128i high = _mm_set1_epi32(static_cast<int32_t>((wy >> 8) | (fy >> 8) << 16));
  const __m128i low = _mm_set1_epi32(static_cast<int32_t>((wy & 255) | (fy & 255) << 16));
  const __m128i half = _mm_set1_epi16(128), round = _mm_set1_epi32(32768);
  const auto sum = [&](__m128i p13, __m128i d) {
    // ((wy >> 8) p1 + (fy >> 8) p3 + 128 (dTop + dBottom)) x 256 + (wy & 255) p1 + (fy & 255) p3.
    const __m128i sumHigh = _mm_add_epi32(_mm_madd_epi16(p13, high), _mm_madd_epi16(d, half));
    return _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(sumHigh, 8), _mm_madd_epi16(p13, low)), round);
  };
  int32_t k = 0;
  // Columns k .. k + 2 are read: eight bytes from column k + 1 stay inside the row.
  for (; Channels == 4 ? k + 3 <= sw : k + 4 <= sw; k += 2) {
    const size_t at = static_cast<size_t>(k) * Channels;
    __m128i p0, p1, n0, n1;
    ColumnPairs<Channels>(row.Top + at, row.Bottom + at, p0, p1);
    ColumnPairs<Channels>(row.Top + at + Channels, row.Bottom + at + Channels, n0, n1);
    const __m128i d0 = _mm_sub_epi16(n0, p0), d1 = _mm_sub_epi16(n1, p1);
    __m128i* diffs = reinterpret_cast<__m128i*>(sums.Diffs.data() + size_t{8} * static_cast<uint32_t>(k));
    __m128i* base = reinterpret_cast<__m128i*>(sums.Sums.data() + size_t{4} * static_cast<uint32_t>(k));
    _mm_storeu_si128(diffs, d0);
    _mm_storeu_si128(diffs + 1, d1);
    _mm_storeu_si128(base, sum(p0, d0));
    _mm_storeu_si128(base + 1, sum(p1, d1));
  }
  FinishColumnSums(sums, row, sw, Channels, k);
}

// The four channels of one output pixel in 32-bit lanes; K picks the column's weights.
template <int K>
inline __m128i OutputPixel(const TColumnSums& sums, uint32_t entry, __m128i weights) {
  const __m128i base = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums.SumsAt(entry)));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums.DiffsAt(entry)));
  constexpr int kBroadcast = K * 0x55;
  return _mm_srli_epi32(_mm_add_epi32(base, _mm_madd_epi16(d, _mm_shuffle_epi32(weights, kBroadcast))), 16);
}

template <int Channels>
void StretchRow(const TStretchColumns& columns, const TColumnSums& sums, const std::vector<uint32_t>& weights,
                uint8_t* out) {
  const uint32_t* entry = columns.Entry.data();
  for (int32_t x = 0; x + 4 <= columns.Interior; x += 4) {
    const size_t at = static_cast<size_t>(x);
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights.data() + at));
    const __m128i p0 = OutputPixel<0>(sums, entry[at], w);
    const __m128i p1 = OutputPixel<1>(sums, entry[at + 1], w);
    const __m128i p2 = OutputPixel<2>(sums, entry[at + 2], w);
    const __m128i p3 = OutputPixel<3>(sums, entry[at + 3], w);
    // Every value is at most 255: the saturating packs are exact.
    const __m128i pixels = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
    uint8_t* o = out + at * Channels;
    if constexpr (Channels == 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), pixels);
    } else {
      // Four bytes a pixel, three apart: each store's fourth byte is the next pixel's first,
      // written after it (the column table keeps the row's last column out of this loop).
      const auto store = [](uint8_t* to, __m128i v) {
        const int32_t word = _mm_cvtsi128_si32(v);
        __builtin_memcpy(to, &word, 4);
      };
      store(o, pixels);
      store(o + 3, _mm_srli_si128(pixels, 4));
      store(o + 6, _mm_srli_si128(pixels, 8));
      store(o + 9, _mm_srli_si128(pixels, 12));
    }
  }
}

}  // namespace

void StretchBilinearSse2(const TFastDIB& source, TFastDIB& dest, TRowBand rows) {
  const int32_t sw = source.Width(), sh = source.AbsHeight(), dw = dest.Width(), dh = dest.AbsHeight();
  const int channels = dest.Bpp() / 8;
  const TStretchColumns columns = StretchColumnTable(sw, dw, channels);
  std::vector<uint32_t> weights(columns.Fx.size());
  TColumnSums sums(sw);
  const int32_t yStep = (sh * 65536) / dh;
  // The position of the band's first row, as the additions from row 0 would reach it.
  uint32_t y =
      static_cast<uint32_t>((yStep >> 1) - 32768) + static_cast<uint32_t>(yStep) * static_cast<uint32_t>(rows.Begin);
  const int32_t vectorEnd = columns.Interior / 4 * 4;
  for (int32_t r = rows.Begin; r < rows.End; ++r, y += static_cast<uint32_t>(yStep)) {
    const TStretchRow row = StretchRowAt(source, y);
    uint8_t* out = dest.Row(r);
    MakeRowWeights(columns, row.Wy, row.Fy, weights);
    if (channels == 4) {
      BuildColumnSums<4>(sums, row, sw);
      StretchRow<4>(columns, sums, weights, out);
    } else {
      BuildColumnSums<3>(sums, row, sw);
      StretchRow<3>(columns, sums, weights, out);
    }
    StretchRowTail(row, columns, sw, channels, vectorEnd, dw, out);
  }
}

}  // namespace corvelle

#endif
