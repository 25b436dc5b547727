// DrawRotoZoom with AVX2: eight pixels at a time. The sources are gathered (a pixel and its
// right neighbour are one 8-byte element); the smoothing's arithmetic is RotoZoomDraw.h's on
// 256-bit registers.
//
// Everything between Avx2Begin.h and Avx2End.h is compiled for AVX2 and called only where the
// processor reports it (Kernels.cpp); the headers before it keep the default target.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imaging/FastDIB.h"
#include "imaging/RotoZoomSpans.h"
#include "imaging/TransitionOps.h"
#include "imaging/simd/FastPaths.h"

#if defined(CORVELLE_AVX2_PATHS)

#include "imaging/simd/Avx2Begin.h"

#include "imaging/simd/Avx2Vector.h"
#include "imaging/simd/RotoZoomDraw.h"

namespace corvelle {
namespace {

using Vec = TAvx2Vector;

// Four pixels from their gathered [p00, p10] (top) and [p01, p11] (bottom) elements; f holds
// each pixel's fraction over its four 16-bit lanes.
inline __m256i SmoothFour(__m256i top, __m256i bottom, __m256i fx, __m256i fy) {
  const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(256);
  const __m256i fxInverse = _mm256_sub_epi16(full, fx), fyInverse = _mm256_sub_epi16(full, fy);
  // Per 128-bit lane: p00 of both pixels, then p10 of both.
  const __m256i t = _mm256_shuffle_epi32(top, _MM_SHUFFLE(3, 1, 2, 0));
  const __m256i b = _mm256_shuffle_epi32(bottom, _MM_SHUFFLE(3, 1, 2, 0));
  const __m256i upper = Lerp<Vec>(_mm256_unpacklo_epi8(t, zero), _mm256_unpackhi_epi8(t, zero), fx, fxInverse);
  const __m256i lower = Lerp<Vec>(_mm256_unpacklo_epi8(b, zero), _mm256_unpackhi_epi8(b, zero), fx, fxInverse);
  return Lerp<Vec>(upper, lower, fy, fyInverse);
}

struct TLanes {
  __m256i U, V, C8, S8, Stride;
  TLanes(const TDraw& d, uint32_t u, uint32_t v) {
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    U = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(u)),
                         _mm256_mullo_epi32(steps, _mm256_set1_epi32(static_cast<int32_t>(d.C))));
    V = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(v)),
                         _mm256_mullo_epi32(steps, _mm256_set1_epi32(static_cast<int32_t>(d.S))));
    C8 = _mm256_set1_epi32(static_cast<int32_t>(d.C * 8u));
    S8 = _mm256_set1_epi32(static_cast<int32_t>(d.S * 8u));
    Stride = _mm256_set1_epi32(static_cast<int32_t>(d.Stride));
  }
  // Byte offsets of the eight pixels from source row 0: below 2^31, as every buffer is.
  __m256i Offsets() const {
    return _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(V, 16), Stride),
                            _mm256_slli_epi32(_mm256_srli_epi32(U, 16), 2));
  }
  void Advance() {
    U = _mm256_add_epi32(U, C8);
    V = _mm256_add_epi32(V, S8);
  }
};

// [p00, p10] of pixels a and b in one 128-bit lane, c and d in the other.
inline __m256i LoadPairs(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d) {
  const auto two = [](const uint8_t* first, const uint8_t* second) {
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(second)));
  };
  return _mm256_inserti128_si256(_mm256_castsi128_si256(two(a, b)), two(c, d), 1);
}

void SmoothRun(const TDraw& d, uint32_t u, uint32_t v, uint8_t* out, int32_t count) {
  TLanes lanes(d, u, v);
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const uint8_t* top = d.Base;
  const uint8_t* bottom = d.Base + d.Stride;
  int32_t x = 0;
  for (; x + 8 <= count; x += 8, out += 32, u += 8 * d.C, v += 8 * d.S) {
    PrefetchAround(d, u, v, out);
    // The byte offsets of the eight pixels.
    alignas(32) uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), lanes.Offsets());
    __m256i fx0145, fx2367, fy0145, fy2367;
    // Fractions of pixels 0-7 spread to the lanes of pixels [0, 1 | 4, 5] and [2, 3 | 6, 7].
    SpreadFractions<Vec>(_mm256_and_si256(_mm256_srli_epi32(lanes.U, 8), byteMask), fx0145, fx2367);
    SpreadFractions<Vec>(_mm256_and_si256(_mm256_srli_epi32(lanes.V, 8), byteMask), fy0145, fy2367);
    lanes.Advance();
    const __m256i a =
        SmoothFour(LoadPairs(top + at[0], top + at[1], top + at[4], top + at[5]),
                   LoadPairs(bottom + at[0], bottom + at[1], bottom + at[4], bottom + at[5]), fx0145, fy0145);
    const __m256i b =
        SmoothFour(LoadPairs(top + at[2], top + at[3], top + at[6], top + at[7]),
                   LoadPairs(bottom + at[2], bottom + at[3], bottom + at[6], bottom + at[7]), fx2367, fy2367);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi16(a, b));
  }
  for (; x < count; ++x, out += 4, u += d.C, v += d.S) SmoothPixel(d, u, v, out);
}

void NearestRun(const TDraw& d, uint32_t u, uint32_t v, uint8_t* out, int32_t count) {
  TLanes lanes(d, u, v);
  const int* base = reinterpret_cast<const int*>(d.Base);
  int32_t x = 0;
  for (; x + 8 <= count; x += 8, out += 32, u += 8 * d.C, v += 8 * d.S) {
    PrefetchAround(d, u, v, out);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_i32gather_epi32(base, lanes.Offsets(), 1));
    lanes.Advance();
  }
  for (; x < count; ++x, out += 4, u += d.C, v += d.S) NearestPixel(d, u, v, out);
}

}  // namespace

void RotoZoomNearestAvx2(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                         int32_t cosFactor, TRowBand rows) {
  if (&src == &dest) return RotoZoomNearestReference(src, dest, cx, cy, sinFactor, cosFactor, rows);
  DrawTiled(src, dest, cx, cy, sinFactor, cosFactor, rows, false, NearestRun, NearestPixel);
}

void RotoZoomSmoothPacked8Avx2(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                               int32_t cosFactor, TRowBand rows) {
  if (&src == &dest) return RotoZoomSmoothPacked8Reference(src, dest, cx, cy, sinFactor, cosFactor, rows);
  DrawTiled(src, dest, cx, cy, sinFactor, cosFactor, rows, true, SmoothRun, SmoothPixel);
}

void RotoZoomMaskedAvx2(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                        int32_t cosFactor, bool smooth, const TMaskLevels& levels, TRowBand rows) {
  if (&src == &dest) return RotoZoomMaskedReference(src, dest, cx, cy, sinFactor, cosFactor, smooth, levels, rows);
  if (smooth)
    DrawTiled(src, dest, cx, cy, sinFactor, cosFactor, rows, true, SmoothRun, SmoothPixel, &levels);
  else
    DrawTiled(src, dest, cx, cy, sinFactor, cosFactor, rows, false, NearestRun, NearestPixel, &levels);
}

}  // namespace corvelle

#include "imaging/simd/Avx2End.h"

#endif
