// The fast paths that Kernels.cpp registers over the references, one file each. Each gives
// its reference's bytes exactly, and expects the arguments that the reference expects.
//
// The AVX2 files compile their kernels between Avx2Begin.h and Avx2End.h, and the rule there
// is: nothing with external linkage may be defined in between. An inline function or template
// of a shared header, compiled once for AVX2, is a weak symbol the linker may keep for every
// caller, and that would crash a processor without AVX2. So an AVX2 file includes every
// header before Avx2Begin.h; in between it includes only the headers compiled per target
// (RotoZoomDraw.h, ResamplePasses.h), whose contents have internal linkage and whose own
// includes are by then already included.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/FastDIB.h"

#if defined(__x86_64__) || defined(_M_X64)
#define CORVELLE_X86_64 1
// mingw-w64's GCC spills 32-byte vectors to a stack that Win64 aligns to 16 bytes only, with
// aligned moves (GCC bug 54412). The Windows build assembles its AVX2 files with every aligned
// vector move encoded as the unaligned one (see imaging/CMakeLists.txt).
#define CORVELLE_AVX2_PATHS 1
#endif

namespace corvelle {

// Any processor.
void CopyRowsFast(uint8_t* dest, ptrdiff_t destStride, const uint8_t* src, ptrdiff_t srcStride, size_t rowBytes,
                  size_t rows);

#if defined(CORVELLE_X86_64)
void StretchBilinearSse2(const TFastDIB& source, TFastDIB& dest);
void ResampleGaussianSse2(const TFastDIB& src, TFastDIB& dest);
void RotoZoomNearestSse2(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                         int32_t cosFactor);
void RotoZoomSmoothPacked8Sse2(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                               int32_t cosFactor);
void CrossBlendSse2(TFastDIB& dest, const TFastDIB& a, const TFastDIB& b, int32_t weight);
void MaskDissolveSse2(TFastDIB& dest, const TFastDIB& incoming, const TFastDIB& mask, uint8_t maskXor,
                      int32_t threshold);
#endif

#if defined(CORVELLE_AVX2_PATHS)
void StretchBilinearAvx2(const TFastDIB& source, TFastDIB& dest);
void ResampleGaussianAvx2(const TFastDIB& src, TFastDIB& dest);
void RotoZoomNearestAvx2(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                         int32_t cosFactor);
void RotoZoomSmoothPacked8Avx2(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                               int32_t cosFactor);
void CrossBlendAvx2(TFastDIB& dest, const TFastDIB& a, const TFastDIB& b, int32_t weight);
void MaskDissolveAvx2(TFastDIB& dest, const TFastDIB& incoming, const TFastDIB& mask, uint8_t maskXor,
                      int32_t threshold);
#endif

}  // namespace corvelle
