// The mask dissolve with SSE2, sixteen pixels at a time.
//
// With b = mask ^ maskXor and the threshold a (-32..256), the incoming weight of a pixel is
// t = 32 - min(max(b - a, 0), 32): 32 below the threshold (a copy), a - b + 32 in the band,
// 0 above it (left alone). Every case is then out + floor((in - out) t / 32), which equals
// (in t + out (32 - t)) div 32 exactly, on the three colour bytes (the fourth gets t = 0).
// Groups of pixels that are all left alone are skipped, groups that are all copied take the
// colour bytes without arithmetic.
#include <emmintrin.h>

#include "imaging/MaskDissolve.h"
#include "imaging/TransitionOps.h"
#include "imaging/simd/FastPaths.h"

#if defined(CORVELLE_X86_64)

namespace corvelle {
namespace {

// The incoming weights of sixteen pixels, one byte each.
struct TWeights {
  __m128i Threshold;  // a or -a as bytes
  bool Negative;      // the threshold is below 0
  __m128i Xor;
  __m128i operator()(__m128i mask) const {
    const __m128i b = _mm_xor_si128(mask, Xor);
    const __m128i above = Negative ? _mm_adds_epu8(b, Threshold) : _mm_subs_epu8(b, Threshold);
    return _mm_sub_epi8(_mm_set1_epi8(32), _mm_min_epu8(above, _mm_set1_epi8(32)));
  }
};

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

}  // namespace

void MaskDissolveSse2(TFastDIB& dest, const TFastDIB& incoming, const TFastDIB& mask, uint8_t maskXor,
                      int32_t threshold) {
  const int32_t a = threshold;  // -32..256
  if (a <= -32) return;         // nothing reaches the band
  const TWeights weightsOf{_mm_set1_epi8(static_cast<char>(a < 0     ? -a
                                                           : a > 255 ? 255
                                                                     : a)),
                           a < 0, _mm_set1_epi8(static_cast<char>(maskXor))};
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF), zero = _mm_setzero_si128(), full = _mm_set1_epi8(32);
  const int32_t width = dest.Width();

  for (int32_t y = 0; y < dest.AbsHeight(); ++y) {
    const uint8_t* m = mask.Row(y);
    const uint8_t* in = incoming.Row(y);
    uint8_t* out = dest.Row(y);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
      const __m128i t = weightsOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(t, zero)) == 0xFFFF) continue;
      __m128i* o = reinterpret_cast<__m128i*>(out + size_t{4} * static_cast<uint32_t>(x));
      const __m128i* i = reinterpret_cast<const __m128i*>(in + size_t{4} * static_cast<uint32_t>(x));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(t, full)) == 0xFFFF) {
        for (int k = 0; k < 4; ++k) {
          const __m128i v = _mm_or_si128(_mm_and_si128(_mm_loadu_si128(i + k), colour),
                                         _mm_andnot_si128(colour, _mm_loadu_si128(o + k)));
          _mm_storeu_si128(o + k, v);
        }
        continue;
      }
      const __m128i pairs0 = _mm_unpacklo_epi8(t, t), pairs1 = _mm_unpackhi_epi8(t, t);
      const __m128i spread[4] = {_mm_unpacklo_epi16(pairs0, pairs0), _mm_unpackhi_epi16(pairs0, pairs0),
                                 _mm_unpacklo_epi16(pairs1, pairs1), _mm_unpackhi_epi16(pairs1, pairs1)};
      for (int k = 0; k < 4; ++k)
        _mm_storeu_si128(o + k,
                         BlendFour(_mm_loadu_si128(o + k), _mm_loadu_si128(i + k), _mm_and_si128(spread[k], colour)));
    }
    for (; x < width; ++x)
      DissolvePixel(out + size_t{4} * static_cast<uint32_t>(x), in + size_t{4} * static_cast<uint32_t>(x),
                    m[x] ^ maskXor, a);
  }
}

}  // namespace corvelle

#endif
