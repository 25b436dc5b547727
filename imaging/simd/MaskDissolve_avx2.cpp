// The mask dissolve with AVX2, sixteen pixels at a time (MaskDissolveRows.h). The blend is
// (in t + out (32 - t)) >> 5 by pmaddubsw on the interleaved bytes of the two pixels, an
// instruction SSE2 lacks: both weights fit a signed byte and the sum, at most 255 x 32, a
// signed 16-bit lane, so nothing saturates.
//
// Everything between Avx2Begin.h and Avx2End.h is compiled for AVX2 and called only where the
// processor reports it (Kernels.cpp); the headers before it keep the default target.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "imaging/FastDIB.h"
#include "imaging/MaskDissolve.h"
#include "imaging/simd/FastPaths.h"

#if defined(CORVELLE_AVX2_PATHS)

#include "imaging/simd/Avx2Begin.h"

#include "imaging/simd/MaskDissolveRows.h"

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

struct TAvx2Blend {
  static void Copy(uint8_t* out, const uint8_t* in) {
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    __m256i* o = reinterpret_cast<__m256i*>(out);
    const __m256i* i = reinterpret_cast<const __m256i*>(in);
    for (int k = 0; k < 2; ++k)
      _mm256_storeu_si256(o + k, _mm256_blendv_epi8(_mm256_loadu_si256(o + k), _mm256_loadu_si256(i + k), colour));
  }
  static void Mix(uint8_t* out, const uint8_t* in, __m128i t) {
    __m256i* o = reinterpret_cast<__m256i*>(out);
    const __m256i* i = reinterpret_cast<const __m256i*>(in);
    _mm256_storeu_si256(o, BlendEight(_mm256_loadu_si256(o), _mm256_loadu_si256(i), SpreadEight(t)));
    _mm256_storeu_si256(
        o + 1, BlendEight(_mm256_loadu_si256(o + 1), _mm256_loadu_si256(i + 1), SpreadEight(_mm_srli_si128(t, 8))));
  }
};

}  // namespace

void MaskDissolveAvx2(TFastDIB& dest, const TFastDIB& incoming, const TFastDIB& mask, uint8_t maskXor,
                      int32_t threshold, int32_t fromLevel, TRowBand rows) {
  DissolveRows<TAvx2Blend>(dest, incoming, mask, maskXor, threshold, fromLevel, rows);
}

}  // namespace corvelle

#include "imaging/simd/Avx2End.h"

#endif
