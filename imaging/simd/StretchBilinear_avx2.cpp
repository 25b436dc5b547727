// StretchBilinear with AVX2: SSE2's arithmetic (see StretchBilinear_sse2.cpp) on two output
// pixels per 256-bit register, eight per step. The weights are laid out differently, hence
// two bodies: AVX2 unpacks within 128-bit halves, so the column fractions are spread once per
// stretch in the order those halves need and each row's weights are formed in registers,
// where SSE2 writes each row's weights to memory and broadcasts them pixel by pixel.
//
// Everything between Avx2Begin.h and Avx2End.h is compiled for AVX2 and called only where the
// processor reports it (Kernels.cpp); the headers before it keep the default target.
#include <immintrin.h>

#include <vector>

#include "imaging/simd/FastPaths.h"
#include "imaging/simd/StretchColumns.h"

#if defined(CORVELLE_AVX2_PATHS)

#include "imaging/simd/Avx2Begin.h"

namespace corvelle {
namespace {

// The fractions of every group of four columns a, b, c, d as [a x4, c x4 | b x4, d x4] in
// 16-bit lanes: interleaving a row's weight parts within each 128-bit lane then gives the
// weight words of the pairs (a, b) and (c, d) spread over the lanes of each pixel at once.
std::vector<uint16_t> SpreadFractions(const TStretchColumns& columns) {
  const size_t groups = columns.Fx.size() / 4;
  std::vector<uint16_t> spread(groups * 16);
  for (size_t g = 0; g < groups; ++g)
    for (int i = 0; i < 4; ++i) {
      const uint16_t* fx = columns.Fx.data() + 4 * g;
      spread[16 * g + i] = fx[0];
      spread[16 * g + 4 + i] = fx[2];
      spread[16 * g + 8 + i] = fx[1];
      spread[16 * g + 12 + i] = fx[3];
    }
  return spread;
}

inline __m256i Columns(const void* a, const void* b) {
  const __m128i low = _mm_loadu_si128(static_cast<const __m128i*>(a));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), _mm_loadu_si128(static_cast<const __m128i*>(b)), 1);
}

inline void Store(void* p, __m256i v) {
  _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

// Four columns from p: [top, bottom] of each channel in 16-bit lanes, two columns a half.
template <int Channels>
inline void ColumnPairs(const uint8_t* top, const uint8_t* bottom, __m256i& first, __m256i& second) {
  __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
  if constexpr (Channels == 3) {
    const __m128i packed24 = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    t = _mm_shuffle_epi8(t, packed24);
    b = _mm_shuffle_epi8(b, packed24);
  }
  first = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(t, b));
  second = _mm256_cvtepu8_epi16(_mm_unpackhi_epi8(t, b));
}

template <int Channels>
void BuildColumnSums(TColumnSums& sums, const TStretchRow& row, int32_t sw) {
  const uint32_t wy = row.Wy, fy = row.Fy;
  const __m256i high = _mm256_set1_epi32(static_cast<int32_t>((wy >> 8) | (fy >> 8) << 16));
  const __m256i low = _mm256_set1_epi32(static_cast<int32_t>((wy & 255) | (fy & 255) << 16));
  const __m256i half = _mm256_set1_epi16(128), round = _mm256_set1_epi32(32768);
  const auto sum = [&](__m256i p13, __m256i d) {
    // ((wy >> 8) p1 + (fy >> 8) p3 + 128 (dTop + dBottom)) x 256 + (wy & 255) p1 + (fy & 255) p3.
    const __m256i sumHigh = _mm256_add_epi32(_mm256_madd_epi16(p13, high), _mm256_madd_epi16(d, half));
    return _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(sumHigh, 8), _mm256_madd_epi16(p13, low)), round);
  };
  int32_t k = 0;
  // Columns k .. k + 4 are read: sixteen bytes from column k + 1 stay inside the row.
  for (; Channels == 4 ? k + 5 <= sw : k + 7 <= sw; k += 4) {
    const size_t at = static_cast<size_t>(k) * Channels;
    __m256i p0, p1, n0, n1;
    ColumnPairs<Channels>(row.Top + at, row.Bottom + at, p0, p1);
    ColumnPairs<Channels>(row.Top + at + Channels, row.Bottom + at + Channels, n0, n1);
    const __m256i d0 = _mm256_sub_epi16(n0, p0), d1 = _mm256_sub_epi16(n1, p1);
    int16_t* diffs = sums.Diffs.data() + size_t{8} * static_cast<uint32_t>(k);
    int32_t* base = sums.Sums.data() + size_t{4} * static_cast<uint32_t>(k);
    Store(diffs, d0);
    Store(diffs + 16, d1);
    Store(base, sum(p0, d0));
    Store(base + 8, sum(p1, d1));
  }
  FinishColumnSums(sums, row, sw, Channels, k);
}

// Output pixels a and b (32-bit lanes, a in the low lane) from their columns' sums; w holds
// (w2 - 32768, w4 - 32768) of a in the low lane and of b in the high one.
inline __m256i OutputPair(const TColumnSums& sums, uint32_t a, uint32_t b, __m256i w) {
  const __m256i base = Columns(sums.SumsAt(a), sums.SumsAt(b));
  const __m256i d = Columns(sums.DiffsAt(a), sums.DiffsAt(b));
  return _mm256_srli_epi32(_mm256_add_epi32(base, _mm256_madd_epi16(d, w)), 16);
}

// Four output pixels of one column group: the pairs (a, b) and (c, d). Full: wy = 65536.
template <bool Full>
inline void OutputGroup(const TColumnSums& sums, const uint32_t* entry, const uint16_t* spread, __m256i wy, __m256i fy,
                        __m256i& ab, __m256i& cd) {
  const __m256i bias = _mm256_set1_epi16(static_cast<int16_t>(0x8000));
  const __m256i fx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(spread));
  // w2 = (wy fx) >> 16, which is fx itself when wy = 65536; w4 = (fy fx) >> 16.
  const __m256i w2 = _mm256_xor_si256(Full ? fx : _mm256_mulhi_epu16(fx, wy), bias);
  const __m256i w4 = _mm256_xor_si256(_mm256_mulhi_epu16(fx, fy), bias);
  ab = OutputPair(sums, entry[0], entry[1], _mm256_unpacklo_epi16(w2, w4));
  cd = OutputPair(sums, entry[2], entry[3], _mm256_unpackhi_epi16(w2, w4));
}

template <int Channels, bool Full>
void StretchRow(const TStretchRow& row, const TStretchColumns& columns, const std::vector<uint16_t>& spread,
                const TColumnSums& sums, uint8_t* out) {
  const __m256i wy = _mm256_set1_epi16(static_cast<int16_t>(row.Wy & 0xFFFF));
  const __m256i fy = _mm256_set1_epi16(static_cast<int16_t>(row.Fy));
  // After the packs the pixels lie in the order a, c, e, g | b, d, f, h.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const uint32_t* entry = columns.Entry.data();
  for (int32_t x = 0; x + 8 <= columns.Interior; x += 8) {
    const size_t at = static_cast<size_t>(x);
    __m256i ab, cd, ef, gh;
    OutputGroup<Full>(sums, entry + at, spread.data() + 4 * at, wy, fy, ab, cd);
    OutputGroup<Full>(sums, entry + at + 4, spread.data() + 4 * at + 16, wy, fy, ef, gh);
    // Every value is at most 255: the saturating packs are exact.
    const __m256i pixels =
        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(_mm256_packs_epi32(ab, cd), _mm256_packs_epi32(ef, gh)), order);
    uint8_t* o = out + at * Channels;
    if constexpr (Channels == 4) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), pixels);
    } else {
      // Three bytes of each pixel, twelve bytes a lane, written as eight and four.
      const __m256i packed =
          _mm256_shuffle_epi8(pixels, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                                       0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
      const auto store12 = [](uint8_t* to, __m128i v) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), v);
        const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
        __builtin_memcpy(to + 8, &last, 4);
      };
      store12(o, _mm256_castsi256_si128(packed));
      store12(o + 12, _mm256_extracti128_si256(packed, 1));
    }
  }
}

}  // namespace

void StretchBilinearAvx2(const TFastDIB& source, TFastDIB& dest, TRowBand rows) {
  const int32_t sw = source.Width(), sh = source.AbsHeight(), dw = dest.Width(), dh = dest.AbsHeight();
  const int channels = dest.Bpp() / 8;
  const TStretchColumns columns = StretchColumnTable(sw, dw, channels);
  const std::vector<uint16_t> spread = SpreadFractions(columns);
  TColumnSums sums(sw);
  const int32_t yStep = (sh * 65536) / dh;
  // The position of the band's first row, as the additions from row 0 would reach it.
  uint32_t y =
      static_cast<uint32_t>((yStep >> 1) - 32768) + static_cast<uint32_t>(yStep) * static_cast<uint32_t>(rows.Begin);
  const int32_t vectorEnd = columns.Interior / 8 * 8;
  for (int32_t r = rows.Begin; r < rows.End; ++r, y += static_cast<uint32_t>(yStep)) {
    const TStretchRow row = StretchRowAt(source, y);
    uint8_t* out = dest.Row(r);
    channels == 4 ? BuildColumnSums<4>(sums, row, sw) : BuildColumnSums<3>(sums, row, sw);
    const bool full = row.Wy == 65536;
    if (channels == 4)
      full ? StretchRow<4, true>(row, columns, spread, sums, out)
           : StretchRow<4, false>(row, columns, spread, sums, out);
    else
      full ? StretchRow<3, true>(row, columns, spread, sums, out)
           : StretchRow<3, false>(row, columns, spread, sums, out);
    StretchRowTail(row, columns, sw, channels, vectorEnd, dw, out);
  }
}

}  // namespace corvelle

#include "imaging/simd/Avx2End.h"

#endif
