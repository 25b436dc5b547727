// The mask dissolve with SSE2, sixteen pixels at a time (MaskDissolveRows.h). SSE2 has no
// multiply-add of bytes, so the blend is out + ((in - out) t >> 5) in 16-bit lanes: the
// difference times t lies in -255 x 32 .. 255 x 32, and the arithmetic shift is the floor.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "imaging/FastDIB.h"
#include "imaging/MaskDissolve.h"
#include "imaging/simd/FastPaths.h"

#if defined(CORVELLE_X86_64)

#include "imaging/simd/MaskDissolveRows.h"

namespace corvelle {
namespace {

// Four pixels of dest moved towards incoming by their weights (each repeated over the
// pixel's three colour bytes, 0 on the fourth).
inline __m128i BlendFour(__m128i out, __m128i in, __m128i weights) {
  const __m128i zero = _mm_setzero_si128();
  const auto half = [&](__m128i o, __m128i i, __m128i w) {
    return _mm_add_epi16(o, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(i, o), w), 5));
  };
  const __m128i low = half(_mm_unpacklo_epi8(out, zero), _mm_unpacklo_epi8(in, zero), _mm_unpacklo_epi8(weights, zero));
  const __m128i high =
      half(_mm_unpackhi_epi8(out, zero), _mm_unpackhi_epi8(in, zero), _mm_unpackhi_epi8(weights, zero));
  return _mm_packus_epi16(low, high);
}

struct TSse2Blend {
  static void Copy(uint8_t* out, const uint8_t* in) {
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    __m128i* o = reinterpret_cast<__m128i*>(out);
    const __m128i* i = reinterpret_cast<const __m128i*>(in);
    for (int k = 0; k < 4; ++k) {
      const __m128i v =
          _mm_or_si128(_mm_and_si128(_mm_loadu_si128(i + k), colour), _mm_andnot_si128(colour, _mm_loadu_si128(o + k)));
      _mm_storeu_si128(o + k, v);
    }
  }
  static void Mix(uint8_t* out, const uint8_t* in, __m128i t) {
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    __m128i* o = reinterpret_cast<__m128i*>(out);
    const __m128i* i = reinterpret_cast<const __m128i*>(in);
    const __m128i pairs0 = _mm_unpacklo_epi8(t, t), pairs1 = _mm_unpackhi_epi8(t, t);
    const __m128i spread[4] = {_mm_unpacklo_epi16(pairs0, pairs0), _mm_unpackhi_epi16(pairs0, pairs0),
                               _mm_unpacklo_epi16(pairs1, pairs1), _mm_unpackhi_epi16(pairs1, pairs1)};
    for (int k = 0; k < 4; ++k)
      _mm_storeu_si128(o + k,
                       BlendFour(_mm_loadu_si128(o + k), _mm_loadu_si128(i + k), _mm_and_si128(spread[k], colour)));
  }
};

}  // namespace

void MaskDissolveSse2(TFastDIB& dest, const TFastDIB& incoming, const TFastDIB& mask, uint8_t maskXor,
                      int32_t threshold, int32_t fromLevel, TRowBand rows) {
  DissolveRows<TSse2Blend>(dest, incoming, mask, maskXor, threshold, fromLevel, rows);
}

}  // namespace corvelle

#endif
