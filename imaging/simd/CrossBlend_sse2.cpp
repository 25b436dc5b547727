// CrossBlend with SSE2, sixteen bytes at a time.
//
// B + floor((A - B) w / 256) = (A w + B (256 - w)) >> 8, because 256 B is a multiple of 256;
// with w in 0..256 the sum is at most 255 x 256, so unsigned 16-bit lanes hold it exactly.
// Other weights go to the reference. CrossBlend_avx2.cpp's single multiply-add of bytes
// (pmaddubsw) does not exist in SSE2: hence two bodies.
#include <emmintrin.h>

#include "imaging/TransitionOps.h"
#include "imaging/simd/FastPaths.h"

#if defined(CORVELLE_X86_64)

namespace corvelle {

void CrossBlendSse2(TFastDIB& dest, const TFastDIB& a, const TFastDIB& b, int32_t weight, TRowBand band) {
  if (weight < 0 || weight > 256) return CrossBlendReference(dest, a, b, weight, band);
  const size_t rowBytes = (static_cast<size_t>(dest.Width()) * dest.Bpp() + 7) / 8;
  // Rows back to back in all three buffers (no padding) make one long row.
  const bool contiguous = static_cast<size_t>(dest.Stride()) == rowBytes;
  const int32_t bandRows = band.End - band.Begin;
  const int32_t rows = contiguous ? 1 : bandRows;
  const size_t bytes = contiguous ? rowBytes * static_cast<size_t>(bandRows) : rowBytes;

  const __m128i zero = _mm_setzero_si128();
  const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(weight)),
                wb = _mm_set1_epi16(static_cast<int16_t>(256 - weight));
  const auto blend = [&](__m128i pa, __m128i pb) {
    const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                                      _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb));
    const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                                       _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb));
    return _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
  };
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* pa = a.Row(band.Begin + y);
    const uint8_t* pb = b.Row(band.Begin + y);
    uint8_t* out = dest.Row(band.Begin + y);
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + i));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), blend(va, vb));
    }
    for (; i < bytes; ++i) out[i] = static_cast<uint8_t>((pa[i] * weight + pb[i] * (256 - weight)) >> 8);
  }
}

}  // namespace corvelle

#endif
