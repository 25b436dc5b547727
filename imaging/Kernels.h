// The table of pixel kernels that the buffer operations call through.
//
// Every entry starts as the scalar reference, which defines the result. At start-up the
// table is overwritten once with the fastest set that this processor and this build offer;
// a fast path gives the reference's bytes exactly, so the choice changes speed only. Tests
// and benchmarks force a set (the references included) with UseKernelSet or TKernelScope.
//
// The kernels expect arguments that the TFastDIB methods have already checked (formats,
// sizes, no empty buffer), as the references do. A kernel that takes a band of rows writes
// only those output rows, each from its inputs alone, so that bands may be drawn in any order
// and at once on several threads (BandPool.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/BandPool.h"
#include "imaging/FastDIB.h"

namespace corvelle {

struct TMaskLevels;   // TransitionOps.h
struct TMotionFrame;  // MotionFrame.h

enum class TKernelSet {
  Reference,  // the scalar references
  Sse2,       // every x86-64 processor
  Avx2,       // x86-64 processors and operating systems that support AVX2
};

const char* KernelSetName(TKernelSet set);

// One function type per kernel signature: the references (TransitionOps.h) and the fast
// paths (simd/FastPaths.h) of a kernel have it.
//
// `rows` rows of `rowBytes` bytes, row i from src + i * srcStride to dest + i * destStride,
// in increasing i, each row as memmove copies it (so a buffer may copy within itself).
using TCopyRowsKernel = void(uint8_t* dest, ptrdiff_t destStride, const uint8_t* src, ptrdiff_t srcStride,
                             size_t rowBytes, size_t rows);
// Source into dest, which keeps its size: the rows `rows` of dest (StretchBilinear), or all
// of it (ResampleGaussian).
using TStretchKernel = void(const TFastDIB& src, TFastDIB& dest, TRowBand rows);
using TScaleKernel = void(const TFastDIB& src, TFastDIB& dest);
using TRotoZoomKernel = void(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                             int32_t cosFactor, TRowBand rows);
// Without smoothing or with the smoothing of RotoZoomSmoothPacked8Reference, only where the
// mask's levels admit.
using TRotoZoomMaskedKernel = void(const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor,
                                   int32_t cosFactor, bool smooth, const TMaskLevels& levels, TRowBand rows);
using TCrossBlendKernel = void(TFastDIB& dest, const TFastDIB& a, const TFastDIB& b, int32_t weight, TRowBand rows);
using TMaskDissolveKernel = void(TFastDIB& dest, const TFastDIB& incoming, const TFastDIB& mask, uint8_t maskXor,
                                 int32_t threshold, int32_t fromLevel, TRowBand rows);
// The mask transition's frame with motion (MotionFrame.h).
using TMotionFrameKernel = void(const TMotionFrame& frame, TRowBand rows);

struct TImagingKernels {
  TKernelSet Set;
  TCopyRowsKernel* CopyRows;
  TStretchKernel* StretchBilinear;
  TScaleKernel* ResampleGaussian;
  TRotoZoomKernel* RotoZoomNearest;
  // The smoothing of this processor: on x86 the path of processors with MMX, which every
  // x86-64 processor has (RotoZoomSmoothPacked8Reference); elsewhere the path without it
  // (RotoZoomSmoothWide16Reference).
  TRotoZoomKernel* RotoZoomSmooth;
  TRotoZoomMaskedKernel* RotoZoomMasked;
  TCrossBlendKernel* CrossBlend;
  TMaskDissolveKernel* MaskDissolve;
  // The reference is the unfused frame; the fast sets fuse it (MotionFrame.h).
  TMotionFrameKernel* MotionFrame;
};

// The table in use.
const TImagingKernels& Kernels();

// The table of one set, whether or not it is in use. Only sets that KernelSetSupported
// reports may be called.
const TImagingKernels& KernelsOf(TKernelSet set);
// Whether this build has the set and this processor can run it.
bool KernelSetSupported(TKernelSet set);
// Every supported set, the references first.
std::vector<TKernelSet> SupportedKernelSets();
// The set chosen at start-up: the fastest supported one.
TKernelSet BestKernelSet();

// Puts a set in use; Exception for one that is not supported.
void UseKernelSet(TKernelSet set);

// Puts a set in use (UseKernelSet) for a scope and restores the previous one afterwards.
class TKernelScope {
 public:
  explicit TKernelScope(TKernelSet set);
  ~TKernelScope();
  TKernelScope(const TKernelScope&) = delete;
  TKernelScope& operator=(const TKernelScope&) = delete;

 private:
  TKernelSet saved_;
};

}  // namespace corvelle
