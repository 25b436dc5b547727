// The fast paths that Kernels.cpp registers over the references, one file per kernel and
// instruction set. Each gives its reference's bytes exactly, and expects the arguments that
// the reference expects. Where the SSE2 and AVX2 kernels are one algorithm, its body is
// written once in a header compiled per target (RotoZoomDraw.h, ResamplePasses.h over the
// vector types of Sse2Vector.h and Avx2Vector.h, MaskDissolveRows.h); where they differ, each
// file says why.
//
// The AVX2 files compile their kernels between Avx2Begin.h and Avx2End.h, and the rule there
// is: no inline function or template with external linkage may be defined or instantiated in
// between. Such a function, compiled once for AVX2, is a weak symbol that the linker may keep
// for every caller, and that would crash a processor without AVX2. The kernels themselves are
// ordinary functions with external linkage, defined there and called only through the table
// once the processor has been checked. So an AVX2 file includes every header before
// Avx2Begin.h; in between it includes only the headers compiled per target named above,
// whose contents have internal linkage and whose own includes are by then already included.
// tests/codegen/ checks the result on every build.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/FastDIB.h"
#include "imaging/Kernels.h"

#if defined(__x86_64__) || defined(_M_X64)
#define CORVELLE_X86_64 1
// mingw-w64's GCC spills 32-byte vectors to a stack that Win64 aligns to 16 bytes only, with
// aligned moves (GCC bug 54412). The Windows build assembles its AVX2 files with every aligned
// vector move encoded as the unaligned one (see imaging/CMakeLists.txt).
#define CORVELLE_AVX2_PATHS 1
#endif

namespace corvelle {

// Any processor.
TCopyRowsKernel CopyRowsFast;

#if defined(CORVELLE_X86_64)
TStretchKernel StretchBilinearSse2;
TScaleKernel ResampleGaussianSse2;
TRotoZoomKernel RotoZoomNearestSse2, RotoZoomSmoothPacked8Sse2;
TRotoZoomMaskedKernel RotoZoomMaskedSse2;
TCrossBlendKernel CrossBlendSse2;
TMaskDissolveKernel MaskDissolveSse2;
#endif

#if defined(CORVELLE_AVX2_PATHS)
TStretchKernel StretchBilinearAvx2;
TScaleKernel ResampleGaussianAvx2;
TRotoZoomKernel RotoZoomNearestAvx2, RotoZoomSmoothPacked8Avx2;
TRotoZoomMaskedKernel RotoZoomMaskedAvx2;
TCrossBlendKernel CrossBlendAvx2;
TMaskDissolveKernel MaskDissolveAvx2;
#endif

}  // namespace corvelle
