// Sse2Vector.h's operations on 256-bit AVX2 registers. The unpacks and packs work within
// each 128-bit half, as AVX2's do.
//
// Compiled for AVX2 only, between Avx2Begin.h and Avx2End.h (FastPaths.h): internal linkage.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace corvelle {
namespace {  // compiled for AVX2 only, see above

// Wraps single AVX2 intrinsics as stateless static functions, so a kernel body templated on a
// vector type can step 32 bytes at a time. Bytes widened by unpacking against Zero regain their
// order in Pack16To8, since both split at the same halves.
struct TAvx2Vector {
  using T = __m256i;
  static constexpr size_t kBytes = 32;

  static T Zero() { return _mm256_setzero_si256(); }
  // Needs no alignment, but all 32 bytes must be readable.
  static T Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint8_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static T Splat32(uint32_t value) { return _mm256_set1_epi32(static_cast<int32_t>(value)); }

  static T UnpackLow8(T a, T b) { return _mm256_unpacklo_epi8(a, b); }
  static T UnpackHigh8(T a, T b) { return _mm256_unpackhi_epi8(a, b); }
  static T UnpackLow16(T a, T b) { return _mm256_unpacklo_epi16(a, b); }
  static T UnpackLow32(T a, T b) { return _mm256_unpacklo_epi32(a, b); }
  static T UnpackHigh32(T a, T b) { return _mm256_unpackhi_epi32(a, b); }
  static T Splat16(uint16_t value) { return _mm256_set1_epi16(static_cast<int16_t>(value)); }
  static T Add16(T a, T b) { return _mm256_add_epi16(a, b); }
  static T Subtract16(T a, T b) { return _mm256_sub_epi16(a, b); }
  static T MultiplyLow16(T a, T b) { return _mm256_mullo_epi16(a, b); }
  // Shifts in zeros, so lanes count as unsigned: 255 x 256 = 65280 gives 255.
  static T ShiftRight16By8(T v) { return _mm256_srli_epi16(v, 8); }
  static T Add32(T a, T b) { return _mm256_add_epi32(a, b); }
  static T Or(T a, T b) { return _mm256_or_si256(a, b); }
  static T MultiplyAdd16(T a, T b) { return _mm256_madd_epi16(a, b); }
  // Unsigned 64-bit products of lanes 0, 2, 4 and 6; odd lanes must first come down through
  // ShiftRight64By32.
  static T MultiplyEven32(T a, T b) { return _mm256_mul_epu32(a, b); }
  static T ShiftRight64(T v, __m128i count) { return _mm256_srl_epi64(v, count); }
  static T ShiftRight64By32(T v) { return _mm256_srli_epi64(v, 32); }
  static T ShiftLeft64By32(T v) { return _mm256_slli_epi64(v, 32); }
  // Saturates as signed: 40000 becomes 32767.
  static T Pack32To16(T a, T b) { return _mm256_packs_epi32(a, b); }
  // Reads signed lanes and clamps to 0..255: -5 becomes 0, 300 becomes 255.
  static T Pack16To8(T a, T b) { return _mm256_packus_epi16(a, b); }
};

}  // namespace
}  // namespace corvelle
