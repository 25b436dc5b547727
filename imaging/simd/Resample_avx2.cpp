// The Gaussian resampling with AVX2: SSE2's passes (see Resample_sse2.cpp) thirty-two bytes of
// a line at a time.
//
// Everything between Avx2Begin.h and Avx2End.h is compiled for AVX2 and called only where the
// processor reports it (Kernels.cpp); the headers before it keep the default target.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "imaging/FastDIB.h"
#include "imaging/TransitionOps.h"
#include "imaging/simd/FastPaths.h"
#include "imaging/simd/ResampleLines.h"

#if defined(CORVELLE_AVX2_PATHS)

#include "imaging/simd/Avx2Begin.h"

#include "imaging/simd/ResamplePasses.h"

namespace corvelle {
namespace {

// (n + half) div total for eight sums, by the multiplier of ResampleLines.h.
inline __m256i Divide(__m256i sum, __m256i half, __m256i multiplier, __m128i shift) {
  const __m256i n = _mm256_add_epi32(sum, half);
  const __m256i even = _mm256_srl_epi64(_mm256_mul_epu32(n, multiplier), shift);
  const __m256i odd = _mm256_srl_epi64(_mm256_mul_epu32(_mm256_srli_epi64(n, 32), multiplier), shift);
  return _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
}

struct TAvx2Lines {
  static constexpr size_t kBlock = 32;

  // Thirty-two bytes of output line i, from position x of the input lines. The unpacking and
  // packing work within 128-bit lanes and undo each other, so the bytes keep their order.
  static void Block(const TPlane& in, const TLineTaps& taps, size_t i, size_t x, uint8_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
    const uint8_t* line = in.Line(taps.First[i]) + x;
    const uint32_t* weight = taps.Weights.data() + taps.Offset[i];
    for (int32_t j = 0; j < taps.Pairs[i]; ++j, line += 2 * in.Stride) {
      const __m256i w = _mm256_set1_epi32(static_cast<int32_t>(weight[j]));
      const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line));
      // The second line of an odd count's last pair has the weight 0; it may be the plane's
      // spare line.
      const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + in.Stride));
      const __m256i low = _mm256_unpacklo_epi8(first, second), high = _mm256_unpackhi_epi8(first, second);
      acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi8(low, zero), w));
      acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi8(low, zero), w));
      acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi8(high, zero), w));
      acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi8(high, zero), w));
    }
    const __m256i half = _mm256_set1_epi32(static_cast<int32_t>(taps.Half[i]));
    const __m256i multiplier = _mm256_set1_epi32(static_cast<int32_t>(taps.Multiplier[i]));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int32_t>(taps.Shift[i]));
    // Every quotient is at most 255: the saturating packs are exact.
    const __m256i result = _mm256_packus_epi16(
        _mm256_packs_epi32(Divide(acc0, half, multiplier, shift), Divide(acc1, half, multiplier, shift)),
        _mm256_packs_epi32(Divide(acc2, half, multiplier, shift), Divide(acc3, half, multiplier, shift)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), result);
  }
};

}  // namespace

void ResampleGaussianAvx2(const TFastDIB& src, TFastDIB& dest) {
  ResampleWith<TAvx2Lines>(src, dest);
}

}  // namespace corvelle

#include "imaging/simd/Avx2End.h"

#endif
