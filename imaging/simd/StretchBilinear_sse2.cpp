// StretchBilinear with SSE2.
//
// Each output byte is (p1 w1 + p2 w2 + p3 w3 + p4 w4 + 32768) >> 16 with the reference's
// 16.16 weights, w1 = wy - w2 and w3 = fy - w4, which is
//   wy p1 + fy p3 + w2 (p2 - p1) + w4 (p4 - p3) + 32768:
// the weights wy and fy are the row's, and only w2 and w4 change from column to column. Every
// weight (at most 65536) is split into w >> 8 and w & 255, so that pmaddwd forms the exact
// 32-bit sums from 16-bit lanes, pairing p1 with p3 and (p2 - p1) with (p4 - p3):
// (sum of the high parts) x 256 + (sum of the low parts). The sums of the high parts alone
// are not negative (w2 >> 8 is at most wy >> 8), so the shifts are exact. The pairs (p1, p3)
// come ready from the interleaved row pair (StretchColumns.h), one load a column.
#include <emmintrin.h>

#include <vector>

#include "imaging/simd/FastPaths.h"
#include "imaging/simd/StretchColumns.h"

#if defined(CORVELLE_X86_64)

namespace corvelle {
namespace {

// The column weight pairs (w2, w4) of a row, high and low parts, one 32-bit word a column
// (w2's part in the low half).
struct TRowWeights {
  std::vector<uint32_t> High, Low;
  explicit TRowWeights(size_t n) : High(n), Low(n) {}
};

void MakeRowWeights(const TStretchColumns& columns, uint32_t wy, uint32_t fy, TRowWeights& weights) {
  const __m128i low8 = _mm_set1_epi16(0xFF);
  const __m128i wy16 = _mm_set1_epi16(static_cast<int16_t>(wy & 0xFFFF)),
                fy16 = _mm_set1_epi16(static_cast<int16_t>(fy));
  for (int32_t x = 0; x < columns.Interior; x += 8) {
    const __m128i fx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.Fx.data() + x));
    // w2 = (wy fx) >> 16, which is fx itself when wy = 65536; w4 = (fy fx) >> 16.
    const __m128i w2 = wy == 65536 ? fx : _mm_mulhi_epu16(fx, wy16);
    const __m128i w4 = _mm_mulhi_epu16(fx, fy16);
    const __m128i high2 = _mm_srli_epi16(w2, 8), high4 = _mm_srli_epi16(w4, 8);
    const __m128i low2 = _mm_and_si128(w2, low8), low4 = _mm_and_si128(w4, low8);
    uint32_t* high = weights.High.data() + x;
    uint32_t* low = weights.Low.data() + x;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high), _mm_unpacklo_epi16(high2, high4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high + 4), _mm_unpackhi_epi16(high2, high4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low), _mm_unpacklo_epi16(low2, low4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low + 4), _mm_unpackhi_epi16(low2, low4));
  }
}

void BuildPairRow(TPairRow& pairs, const TStretchRow& row, int32_t sw, int channels) {
  if (pairs.Top == row.Top && pairs.Bottom == row.Bottom) return;
  pairs.Top = row.Top;
  pairs.Bottom = row.Bottom;
  const __m128i zero = _mm_setzero_si128();
  const auto load = [](const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
  int32_t k = 0;
  // Two columns a step; at 24 bits the eight bytes read stay inside the row for k + 3 <= sw.
  for (; channels == 4 ? k + 2 <= sw : k + 3 <= sw; k += 2) {
    const size_t at = static_cast<size_t>(k) * static_cast<size_t>(channels);
    __m128i top = load(row.Top + at), bottom = load(row.Bottom + at);
    if (channels == 3) {
      top = _mm_unpacklo_epi32(top, _mm_srli_si128(top, 3));
      bottom = _mm_unpacklo_epi32(bottom, _mm_srli_si128(bottom, 3));
    }
    const __m128i both = _mm_unpacklo_epi8(top, bottom);
    __m128i* to = reinterpret_cast<__m128i*>(pairs.Lanes.data() + size_t{8} * static_cast<uint32_t>(k));
    _mm_storeu_si128(to, _mm_unpacklo_epi8(both, zero));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi8(both, zero));
  }
  FinishPairRow(pairs, sw, channels, k);
}

struct TRowConstants {
  __m128i High, Low;  // (wy, fy) in high and low parts, for every channel
};

// The four channels of one output pixel in 32-bit lanes; K picks the column's weights.
template <int K>
inline __m128i OutputPixel(const TPairRow& pairs, uint32_t entry, const TRowConstants& row, __m128i high, __m128i low) {
  const __m128i* column = reinterpret_cast<const __m128i*>(pairs.At(entry));
  const __m128i p13 = _mm_loadu_si128(column);
  const __m128i d24 = _mm_sub_epi16(_mm_loadu_si128(column + 1), p13);
  constexpr int kBroadcast = K * 0x55;
  const __m128i sumHigh =
      _mm_add_epi32(_mm_madd_epi16(p13, row.High), _mm_madd_epi16(d24, _mm_shuffle_epi32(high, kBroadcast)));
  const __m128i sumLow =
      _mm_add_epi32(_mm_madd_epi16(p13, row.Low), _mm_madd_epi16(d24, _mm_shuffle_epi32(low, kBroadcast)));
  const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(sumHigh, 8), sumLow), _mm_set1_epi32(32768));
  return _mm_srli_epi32(sum, 16);
}

template <int Channels>
void StretchRow(const TStretchRow& row, const TStretchColumns& columns, const TPairRow& pairs,
                const TRowWeights& weights, uint8_t* out) {
  const TRowConstants constants{_mm_set1_epi32(static_cast<int32_t>((row.Wy >> 8) | (row.Fy >> 8) << 16)),
                                _mm_set1_epi32(static_cast<int32_t>((row.Wy & 255) | (row.Fy & 255) << 16))};
  const uint32_t* entry = columns.Entry.data();
  for (int32_t x = 0; x + 4 <= columns.Interior; x += 4) {
    const size_t at = static_cast<size_t>(x);
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights.High.data() + at));
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights.Low.data() + at));
    const __m128i p0 = OutputPixel<0>(pairs, entry[at], constants, high, low);
    const __m128i p1 = OutputPixel<1>(pairs, entry[at + 1], constants, high, low);
    const __m128i p2 = OutputPixel<2>(pairs, entry[at + 2], constants, high, low);
    const __m128i p3 = OutputPixel<3>(pairs, entry[at + 3], constants, high, low);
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

void StretchBilinearSse2(const TFastDIB& source, TFastDIB& dest) {
  const int32_t sw = source.Width(), sh = source.AbsHeight(), dw = dest.Width(), dh = dest.AbsHeight();
  const int channels = dest.Bpp() / 8;
  const TStretchColumns columns = StretchColumnTable(sw, dw, channels);
  TRowWeights weights(columns.Fx.size());
  TPairRow pairs(sw);
  const int32_t yStep = (sh * 65536) / dh;
  uint32_t y = static_cast<uint32_t>((yStep >> 1) - 32768);
  const int32_t vectorEnd = columns.Interior / 4 * 4;
  for (int32_t r = 0; r < dh; ++r, y += static_cast<uint32_t>(yStep)) {
    const TStretchRow row = StretchRowAt(source, y);
    uint8_t* out = dest.Row(r);
    MakeRowWeights(columns, row.Wy, row.Fy, weights);
    BuildPairRow(pairs, row, sw, channels);
    if (channels == 4)
      StretchRow<4>(row, columns, pairs, weights, out);
    else
      StretchRow<3>(row, columns, pairs, weights, out);
    StretchRowTail(row, columns, sw, channels, vectorEnd, dw, out);
  }
}

}  // namespace corvelle

#endif
