// The mask dissolve with AVX2, sixteen pixels at a time, with SSE2's weights (see
// MaskDissolve_sse2.cpp). The blend is (in t + out (32 - t)) >> 5 by pmaddubsw on the
// interleaved bytes of the two pixels: both weights fit a signed byte and the sum, at most
// 255 x 32, a signed 16-bit lane, so nothing saturates.
#include <immintrin.h>

#include "imaging/MaskDissolve.h"
#include "imaging/TransitionOps.h"
#include "imaging/simd/FastPaths.h"

#if defined(CORVELLE_AVX2_PATHS)

#include "imaging/simd/Avx2Begin.h"

namespace corvelle {
namespace {

// Eight pixels: each pixel's weight over its three colour bytes, 0 on the fourth.
inline __m256i SpreadEight(__m128i weights8) {
  const __m256i both = _mm256_broadcastq_epi64(weights8);
  const __m256i order = _mm256_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1,  //
                                         4, 4, 4, -1, 5, 5, 5, -1, 6, 6, 6, -1, 7, 7, 7, -1);
  return _mm256_shuffle_epi8(both, order);
}

inline __m256i BlendEight(__m256i out, __m256i in, __m256i weights) {
  const __m256i inverse = _mm256_sub_epi8(_mm256_set1_epi8(32), weights);
  const __m256i low = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(in, out), _mm256_unpacklo_epi8(weights, inverse));
  const __m256i high = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(in, out), _mm256_unpackhi_epi8(weights, inverse));
  return _mm256_packus_epi16(_mm256_srli_epi16(low, 5), _mm256_srli_epi16(high, 5));
}

}  // namespace

void MaskDissolveAvx2(TFastDIB& dest, const TFastDIB& incoming, const TFastDIB& mask, uint8_t maskXor,
                      int32_t threshold) {
  const int32_t a = threshold;  // -32..256
  if (a <= -32) return;         // nothing reaches the band
  const __m128i level = _mm_set1_epi8(static_cast<char>(a < 0 ? -a : a > 255 ? 255 : a));
  const __m128i xorValue = _mm_set1_epi8(static_cast<char>(maskXor)), full = _mm_set1_epi8(32);
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  const int32_t width = dest.Width();

  for (int32_t y = 0; y < dest.AbsHeight(); ++y) {
    const uint8_t* m = mask.Row(y);
    const uint8_t* in = incoming.Row(y);
    uint8_t* out = dest.Row(y);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
      const __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x)), xorValue);
      const __m128i above = a < 0 ? _mm_adds_epu8(b, level) : _mm_subs_epu8(b, level);
      const __m128i t = _mm_sub_epi8(full, _mm_min_epu8(above, full));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(t, _mm_setzero_si128())) == 0xFFFF) continue;
      __m256i* o = reinterpret_cast<__m256i*>(out + size_t{4} * static_cast<uint32_t>(x));
      const __m256i* i = reinterpret_cast<const __m256i*>(in + size_t{4} * static_cast<uint32_t>(x));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(t, full)) == 0xFFFF) {
        for (int k = 0; k < 2; ++k)
          _mm256_storeu_si256(o + k, _mm256_blendv_epi8(_mm256_loadu_si256(o + k), _mm256_loadu_si256(i + k), colour));
        continue;
      }
      _mm256_storeu_si256(o, BlendEight(_mm256_loadu_si256(o), _mm256_loadu_si256(i), SpreadEight(t)));
      _mm256_storeu_si256(
          o + 1, BlendEight(_mm256_loadu_si256(o + 1), _mm256_loadu_si256(i + 1), SpreadEight(_mm_srli_si128(t, 8))));
    }
    for (; x < width; ++x)
      DissolvePixel(out + size_t{4} * static_cast<uint32_t>(x), in + size_t{4} * static_cast<uint32_t>(x),
                    m[x] ^ maskXor, a);
  }
}

}  // namespace corvelle

#include "imaging/simd/Avx2End.h"

#endif
