// The fast mask dissolves, written once around the blend of one instruction set: the weights
// of sixteen pixels at a time, the groups that need no arithmetic, the reference's pixels at
// the end of a row.
//
// With b = mask ^ maskXor and the threshold a (-32..256), the incoming weight of a pixel is
// t = 32 - min(max(b - a, 0), 32): 32 below the threshold (a copy), a - b + 32 in the band,
// 0 above it (left alone). Every case is then out + floor((in - out) t / 32), which equals
// (in t + out (32 - t)) div 32 exactly, on the three colour bytes (the fourth gets t = 0).
// Groups of pixels that are all left alone are skipped, groups that are all copied take the
// colour bytes without arithmetic.
//
// Included by one fast-path file per instruction set, after that file has chosen its target
// and included the headers this one includes (FastPaths.h), so that everything here is
// compiled for it; hence the internal linkage.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "imaging/BandPool.h"
#include "imaging/FastDIB.h"
#include "imaging/MaskDissolve.h"

namespace corvelle {
namespace {  // one copy per instruction set, see above

// Blend::Copy(out, in) gives sixteen pixels of out the colour bytes of in;
// Blend::Mix(out, in, t) moves them towards in by their weights t (one byte a pixel, 0..32).
// Levels below fromLevel (0..256) get the weight 0 as well.
template <typename Blend>
void DissolveRows(TFastDIB& dest, const TFastDIB& incoming, const TFastDIB& mask, uint8_t maskXor, int32_t threshold,
                  int32_t fromLevel, TRowBand rows) {
  const int32_t a = threshold;               // -32..256
  if (a <= -32 || fromLevel >= 256) return;  // nothing reaches the band
  const bool bounded = fromLevel > 0;
  // b >= fromLevel exactly where fromLevel - b saturates to 0.
  const __m128i from = _mm_set1_epi8(static_cast<char>(bounded ? fromLevel : 0));
  // b - a saturated at 0 is a saturating add of -a below 0 and a saturating subtraction of a
  // (at most 255) otherwise.
  const bool negative = a < 0;
  const __m128i level = _mm_set1_epi8(static_cast<char>(negative ? -a : a > 255 ? 255 : a));
  const __m128i xorValue = _mm_set1_epi8(static_cast<char>(maskXor)), full = _mm_set1_epi8(32);
  const __m128i zero = _mm_setzero_si128();
  const int32_t width = dest.Width();

  for (int32_t y = rows.Begin; y < rows.End; ++y) {
    const uint8_t* m = mask.Row(y);
    const uint8_t* in = incoming.Row(y);
    uint8_t* out = dest.Row(y);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
      const __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x)), xorValue);
      const __m128i above = negative ? _mm_adds_epu8(b, level) : _mm_subs_epu8(b, level);
      __m128i t = _mm_sub_epi8(full, _mm_min_epu8(above, full));
      if (bounded) t = _mm_and_si128(t, _mm_cmpeq_epi8(_mm_subs_epu8(from, b), zero));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(t, zero)) == 0xFFFF) continue;
      uint8_t* o = out + size_t{4} * static_cast<uint32_t>(x);
      const uint8_t* i = in + size_t{4} * static_cast<uint32_t>(x);
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(t, full)) == 0xFFFF)
        Blend::Copy(o, i);
      else
        Blend::Mix(o, i, t);
    }
    for (; x < width; ++x) {
      const int32_t b = m[x] ^ maskXor;
      if (b >= fromLevel)
        DissolvePixel(out + size_t{4} * static_cast<uint32_t>(x), in + size_t{4} * static_cast<uint32_t>(x), b, a);
    }
  }
}

}  // namespace
}  // namespace corvelle
