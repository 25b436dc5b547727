// The operations that the kernels written once for both instruction sets use, on 128-bit
// SSE2 registers. Avx2Vector.h has the same names on 256-bit registers, where the unpacks and
// packs work within each 128-bit half (as the bodies written over both expect).
//
// Compiled per target (FastPaths.h): internal linkage.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace corvelle {
namespace {  // one copy per instruction set, see above

struct TSse2Vector {
  using T = __m128i;
  static constexpr size_t kBytes = 16;

  static T Zero() { return _mm_setzero_si128(); }
  static T Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, T v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static T Splat32(uint32_t value) { return _mm_set1_epi32(static_cast<int32_t>(value)); }

  static T UnpackLow8(T a, T b) { return _mm_unpacklo_epi8(a, b); }
  static T UnpackHigh8(T a, T b) { return _mm_unpackhi_epi8(a, b); }
  static T UnpackLow16(T a, T b) { return _mm_unpacklo_epi16(a, b); }
  static T UnpackLow32(T a, T b) { return _mm_unpacklo_epi32(a, b); }
  static T UnpackHigh32(T a, T b) { return _mm_unpackhi_epi32(a, b); }
  static T Splat16(uint16_t value) { return _mm_set1_epi16(static_cast<int16_t>(value)); }
  static T Add16(T a, T b) { return _mm_add_epi16(a, b); }
  static T Subtract16(T a, T b) { return _mm_sub_epi16(a, b); }
  static T MultiplyLow16(T a, T b) { return _mm_mullo_epi16(a, b); }
  static T ShiftRight16By8(T v) { return _mm_srli_epi16(v, 8); }
  static T Add32(T a, T b) { return _mm_add_epi32(a, b); }
  static T Or(T a, T b) { return _mm_or_si128(a, b); }
  // Sums of the products of neighbouring signed 16-bit lanes (pmaddwd).
  static T MultiplyAdd16(T a, T b) { return _mm_madd_epi16(a, b); }
  // The 64-bit products of the even unsigned 32-bit lanes (pmuludq).
  static T MultiplyEven32(T a, T b) { return _mm_mul_epu32(a, b); }
  static T ShiftRight64(T v, __m128i count) { return _mm_srl_epi64(v, count); }
  static T ShiftRight64By32(T v) { return _mm_srli_epi64(v, 32); }
  static T ShiftLeft64By32(T v) { return _mm_slli_epi64(v, 32); }
  // Signed 32-bit lanes to signed 16-bit, signed 16-bit to unsigned 8-bit, saturating.
  static T Pack32To16(T a, T b) { return _mm_packs_epi32(a, b); }
  static T Pack16To8(T a, T b) { return _mm_packus_epi16(a, b); }
};

}  // namespace
}  // namespace corvelle
