// CrossBlend with AVX2, thirty-two bytes at a time.
//
// For weights 1 to 255 both weights w and 256 - w fit an unsigned byte, and pmaddubsw forms
// w (A - 128) + (256 - w) (B - 128) = A w + B (256 - w) - 32768 exactly in a signed 16-bit
// lane (the bytes offset by 128 are signed bytes; the sum lies in -32768..32512, so nothing
// saturates). Its arithmetic shift by 8 is the result minus 128, which the signed pack and
// one more offset by 128 turn into the byte. Weights 0 and 256 are copies of B and A;
// weights outside 0..256 go to the reference. SSE2 has no pmaddubsw, so its body
// (CrossBlend_sse2.cpp) multiplies 16-bit lanes twice instead.
//
// Everything between Avx2Begin.h and Avx2End.h is compiled for AVX2 and called only where the
// processor reports it (Kernels.cpp); the headers before it keep the default target.
#include <immintrin.h>

#include "imaging/TransitionOps.h"
#include "imaging/simd/FastPaths.h"

#if defined(CORVELLE_AVX2_PATHS)

#include "imaging/simd/Avx2Begin.h"

namespace corvelle {

void CrossBlendAvx2(TFastDIB& dest, const TFastDIB& a, const TFastDIB& b, int32_t weight, TRowBand band) {
  if (weight < 0 || weight > 256) return CrossBlendReference(dest, a, b, weight, band);
  const size_t rowBytes = (static_cast<size_t>(dest.Width()) * dest.Bpp() + 7) / 8;
  if (weight == 0 || weight == 256) {
    const TFastDIB& from = weight == 0 ? b : a;
    if (&from == &dest) return;
    return CopyRowsReference(dest.Row(band.Begin), dest.Stride(), from.Row(band.Begin), from.Stride(), rowBytes,
                             static_cast<size_t>(band.End - band.Begin));
  }
  // Rows back to back in all three buffers (no padding) make one long row.
  const bool contiguous = static_cast<size_t>(dest.Stride()) == rowBytes;
  const int32_t bandRows = band.End - band.Begin;
  const int32_t rows = contiguous ? 1 : bandRows;
  const size_t bytes = contiguous ? rowBytes * static_cast<size_t>(bandRows) : rowBytes;

  const __m256i offset = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i weights = _mm256_set1_epi16(static_cast<int16_t>(weight | (256 - weight) << 8));
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* pa = a.Row(band.Begin + y);
    const uint8_t* pb = b.Row(band.Begin + y);
    uint8_t* out = dest.Row(band.Begin + y);
    size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
      const __m256i va = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pa + i)), offset);
      const __m256i vb = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pb + i)), offset);
      const __m256i low = _mm256_srai_epi16(_mm256_maddubs_epi16(weights, _mm256_unpacklo_epi8(va, vb)), 8);
      const __m256i high = _mm256_srai_epi16(_mm256_maddubs_epi16(weights, _mm256_unpackhi_epi8(va, vb)), 8);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_xor_si256(_mm256_packs_epi16(low, high), offset));
    }
    for (; i < bytes; ++i) out[i] = static_cast<uint8_t>((pa[i] * weight + pb[i] * (256 - weight)) >> 8);
  }
}

}  // namespace corvelle

#include "imaging/simd/Avx2End.h"

#endif
