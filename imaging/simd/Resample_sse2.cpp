// The Gaussian resampling with SSE2: both passes as weighted sums of whole lines (see
// ResampleLines.h), sixteen bytes of a line at a time, two input lines per pmaddwd.
#include <emmintrin.h>

#include "imaging/simd/FastPaths.h"
#include "imaging/simd/ResampleLines.h"

#if defined(CORVELLE_X86_64)

#include "imaging/simd/ResamplePasses.h"

namespace corvelle {
namespace {

// (n + half) div total for four sums, by the multiplier of ResampleLines.h.
inline __m128i Divide(__m128i sum, __m128i half, __m128i multiplier, __m128i shift) {
  const __m128i n = _mm_add_epi32(sum, half);
  const __m128i even = _mm_srl_epi64(_mm_mul_epu32(n, multiplier), shift);
  const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(n, 32), multiplier), shift);
  return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}

struct TSse2Lines {
  static constexpr size_t kBlock = 16;

  // Sixteen bytes of output line i, from position x of the input lines.
  static void Block(const TPlane& in, const TLineTaps& taps, size_t i, size_t x, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    __m128i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
    const uint8_t* line = in.Line(taps.First[i]) + x;
    const uint32_t* weight = taps.Weights.data() + taps.Offset[i];
    for (int32_t j = 0; j < taps.Pairs[i]; ++j, line += 2 * in.Stride) {
      const __m128i w = _mm_set1_epi32(static_cast<int32_t>(weight[j]));
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
      // The second line of an odd count's last pair has the weight 0; it may be the plane's
      // spare line.
      const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + in.Stride));
      const __m128i low = _mm_unpacklo_epi8(first, second), high = _mm_unpackhi_epi8(first, second);
      acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), w));
      acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), w));
      acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), w));
      acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), w));
    }
    const __m128i half = _mm_set1_epi32(static_cast<int32_t>(taps.Half[i]));
    const __m128i multiplier = _mm_set1_epi32(static_cast<int32_t>(taps.Multiplier[i]));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int32_t>(taps.Shift[i]));
    // Every quotient is at most 255: the saturating packs are exact.
    const __m128i result =
        _mm_packus_epi16(_mm_packs_epi32(Divide(acc0, half, multiplier, shift), Divide(acc1, half, multiplier, shift)),
                         _mm_packs_epi32(Divide(acc2, half, multiplier, shift), Divide(acc3, half, multiplier, shift)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), result);
  }
};

}  // namespace

void ResampleGaussianSse2(const TFastDIB& src, TFastDIB& dest) {
  ResampleWith<TSse2Lines>(src, dest);
}

}  // namespace corvelle

#endif
