// DrawRotoZoom with SSE2: nearest sampling and the smoothing with 8-bit fractions, four
// pixels at a time (the arithmetic of RotoZoomDraw.h on 128-bit registers). The runs differ
// from AVX2's, which gathers eight pixels at once: SSE2 has no gather.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imaging/FastDIB.h"
#include "imaging/RotoZoomSpans.h"
#include "imaging/TransitionOps.h"
#include "imaging/simd/FastPaths.h"

#if defined(CORVELLE_X86_64)

#include "imaging/simd/RotoZoomDraw.h"
#include "imaging/simd/Sse2Vector.h"

namespace corvelle {
namespace {

using Vec = TSse2Vector;

// Two pixels: top holds [p00, p10] of each in its low 8 bytes, bottom [p01, p11].
inline __m128i SmoothPair(__m128i top0, __m128i top1, __m128i bottom0, __m128i bottom1, __m128i fx, __m128i fy) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
  const __m128i fxInverse = _mm_sub_epi16(full, fx), fyInverse = _mm_sub_epi16(full, fy);
  const __m128i t = _mm_unpacklo_epi32(top0, top1);  // p00 of both, then p10 of both
  const __m128i b = _mm_unpacklo_epi32(bottom0, bottom1);
  const __m128i upper = Lerp<Vec>(_mm_unpacklo_epi8(t, zero), _mm_unpackhi_epi8(t, zero), fx, fxInverse);
  const __m128i lower = Lerp<Vec>(_mm_unpacklo_epi8(b, zero), _mm_unpackhi_epi8(b, zero), fx, fxInverse);
  return Lerp<Vec>(upper, lower, fy, fyInverse);
}

inline __m128i Load8(const uint8_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// Byte offsets of four positions from source row 0 (below 2^31, as every buffer is): SSE2
// multiplies 32-bit lanes two at a time.
inline __m128i Offsets(__m128i u, __m128i v, __m128i stride) {
  const __m128i rows = _mm_srli_epi32(v, 16);
  const __m128i even = _mm_mul_epu32(rows, stride), odd = _mm_mul_epu32(_mm_srli_epi64(rows, 32), stride);
  return _mm_add_epi32(_mm_or_si128(even, _mm_slli_epi64(odd, 32)), _mm_slli_epi32(_mm_srli_epi32(u, 16), 2));
}

void SmoothRun(const TDraw& d, uint32_t u, uint32_t v, uint8_t* out, int32_t count) {
  const __m128i c4 = _mm_set1_epi32(static_cast<int32_t>(d.C * 4u)),
                s4 = _mm_set1_epi32(static_cast<int32_t>(d.S * 4u));
  const __m128i byteMask = _mm_set1_epi32(0xFF), stride = _mm_set1_epi32(static_cast<int32_t>(d.Stride));
  __m128i uv = _mm_setr_epi32(static_cast<int32_t>(u), static_cast<int32_t>(u + d.C), static_cast<int32_t>(u + 2 * d.C),
                              static_cast<int32_t>(u + 3 * d.C));
  __m128i vv = _mm_setr_epi32(static_cast<int32_t>(v), static_cast<int32_t>(v + d.S), static_cast<int32_t>(v + 2 * d.S),
                              static_cast<int32_t>(v + 3 * d.S));
  const uint8_t* top = d.Base;
  const uint8_t* bottom = d.Base + d.Stride;
  int32_t x = 0;
  for (; x + 4 <= count; x += 4, out += 16, u += 4 * d.C, v += 4 * d.S) {
    // Every other group is enough: two groups share most cache lines.
    if ((x & 4) == 0) PrefetchAround(d, u, v, out);
    alignas(16) uint32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), Offsets(uv, vv, stride));
    __m128i fx01, fx23, fy01, fy23;
    SpreadFractions<Vec>(_mm_and_si128(_mm_srli_epi32(uv, 8), byteMask), fx01, fx23);
    SpreadFractions<Vec>(_mm_and_si128(_mm_srli_epi32(vv, 8), byteMask), fy01, fy23);
    uv = _mm_add_epi32(uv, c4);
    vv = _mm_add_epi32(vv, s4);

    const __m128i first =
        SmoothPair(Load8(top + at[0]), Load8(top + at[1]), Load8(bottom + at[0]), Load8(bottom + at[1]), fx01, fy01);
    const __m128i second =
        SmoothPair(Load8(top + at[2]), Load8(top + at[3]), Load8(bottom + at[2]), Load8(bottom + at[3]), fx23, fy23);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(first, second));
  }
  for (; x < count; ++x, out += 4, u += d.C, v += d.S) SmoothPixel(d, u, v, out);
}

void NearestRun(const TDraw& d, uint32_t u, uint32_t v, uint8_t* out, int32_t count) {
  int32_t x = 0;
  for (; x + 4 <= count; x += 4, out += 16) {
    if ((x & 4) == 0) PrefetchAround(d, u, v, out);
    for (int k = 0; k < 4; ++k, u += d.C, v += d.S) NearestPixel(d, u, v, out + 4 * k);
  }
  for (; x < count; ++x, out += 4, u += d.C, v += d.S) NearestPixel(d, u, v, out);
}

}  // namespace

void RotoZoomNearestSse2(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                         int32_t cosFactor, TRowBand rows) {
  // Drawing a buffer into itself reads pixels this draw has written: the reference's order.
  if (&src == &dest) return RotoZoomNearestReference(src, dest, cx, cy, sinFactor, cosFactor, rows);
  DrawTiled(src, dest, cx, cy, sinFactor, cosFactor, rows, false, NearestRun, NearestPixel);
}

void RotoZoomSmoothPacked8Sse2(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                               int32_t cosFactor, TRowBand rows) {
  if (&src == &dest) return RotoZoomSmoothPacked8Reference(src, dest, cx, cy, sinFactor, cosFactor, rows);
  DrawTiled(src, dest, cx, cy, sinFactor, cosFactor, rows, true, SmoothRun, SmoothPixel);
}

void RotoZoomMaskedSse2(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                        int32_t cosFactor, bool smooth, const TMaskLevels& levels, TRowBand rows) {
  if (&src == &dest) return RotoZoomMaskedReference(src, dest, cx, cy, sinFactor, cosFactor, smooth, levels, rows);
  if (smooth)
    DrawTiled(src, dest, cx, cy, sinFactor, cosFactor, rows, true, SmoothRun, SmoothPixel, &levels);
  else
    DrawTiled(src, dest, cx, cy, sinFactor, cosFactor, rows, false, NearestRun, NearestPixel, &levels);
}

}  // namespace corvelle

#endif
