#include "imaging/Kernels.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <cpuid.h>
#endif

#include "base/Exceptions.h"
#include "imaging/MotionFrame.h"
#include "imaging/TransitionOps.h"
#include "imaging/simd/FastPaths.h"

namespace corvelle {
namespace {

// The smoothing that the processor's instruction set defines: the path of processors with
// MMX on x86 (every x86-64 processor has it, and this program is built for no 32-bit one),
// the path without it elsewhere. Nothing chooses between the two at run time.
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
constexpr TRotoZoomKernel* kSmoothReference = RotoZoomSmoothPacked8Reference;
#else
constexpr TRotoZoomKernel* kSmoothReference = RotoZoomSmoothWide16Reference;
#endif

constexpr TImagingKernels kReference{
    .Set = TKernelSet::Reference,
    .CopyRows = CopyRowsReference,
    .StretchBilinear = StretchBilinearReference,
    .ResampleGaussian = ResampleGaussianReference,
    .RotoZoomNearest = RotoZoomNearestReference,
    .RotoZoomSmooth = kSmoothReference,
    .RotoZoomMasked = RotoZoomMaskedReference,
    .CrossBlend = CrossBlendReference,
    .MaskDissolve = MaskDissolveReference,
    .MotionFrame = MotionFrameReference,
};

// Each further set is the one before it with the entries it overrides.
#if defined(CORVELLE_X86_64)
void MotionFrameSse2(const TMotionFrame& frame, TRowBand rows) {
  FusedMotionFrame(RotoZoomMaskedSse2, MaskDissolveSse2, frame, rows);
}

constexpr TImagingKernels kSse2 = [] {
  TImagingKernels set = kReference;
  set.Set = TKernelSet::Sse2;
  set.CopyRows = CopyRowsFast;
  set.StretchBilinear = StretchBilinearSse2;
  set.ResampleGaussian = ResampleGaussianSse2;
  set.RotoZoomNearest = RotoZoomNearestSse2;
  set.RotoZoomSmooth = RotoZoomSmoothPacked8Sse2;
  set.RotoZoomMasked = RotoZoomMaskedSse2;
  set.CrossBlend = CrossBlendSse2;
  set.MaskDissolve = MaskDissolveSse2;
  set.MotionFrame = MotionFrameSse2;
  return set;
}();
#endif

#if defined(CORVELLE_AVX2_PATHS)
// Baseline code that only calls the AVX2 kernels, like the table itself.
void MotionFrameAvx2(const TMotionFrame& frame, TRowBand rows) {
  FusedMotionFrame(RotoZoomMaskedAvx2, MaskDissolveAvx2, frame, rows);
}

constexpr TImagingKernels kAvx2 = [] {
  TImagingKernels set = kSse2;
  set.Set = TKernelSet::Avx2;
  set.StretchBilinear = StretchBilinearAvx2;
  set.ResampleGaussian = ResampleGaussianAvx2;
  set.RotoZoomNearest = RotoZoomNearestAvx2;
  set.RotoZoomSmooth = RotoZoomSmoothPacked8Avx2;
  set.RotoZoomMasked = RotoZoomMaskedAvx2;
  set.CrossBlend = CrossBlendAvx2;
  set.MaskDissolve = MaskDissolveAvx2;
  set.MotionFrame = MotionFrameAvx2;
  return set;
}();
#endif

#if defined(CORVELLE_AVX2_PATHS)
// AVX2 needs the processor (CPUID leaf 7) and the operating system, which must save the YMM
// registers across thread switches: it says so by OSXSAVE and by the SSE and AVX state bits
// of XCR0. The same test on Linux and Windows.
bool ProcessorRunsAvx2() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return false;
  uint32_t xcr0 = 0, xcr0High = 0;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
  constexpr uint32_t kSseAndYmmState = 0x6;
  if ((xcr0 & kSseAndYmmState) != kSseAndYmmState) return false;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return (ebx & bit_AVX2) != 0;
}
#endif

// Starts as the references, so that anything drawn before the start-up choice (another
// static initialiser) is still right.
constinit TImagingKernels gActive = kReference;

// The start-up choice, made once while the program's static objects are initialised.
[[maybe_unused]] const bool gChosen = [] {
  gActive = KernelsOf(BestKernelSet());
  return true;
}();

}  // namespace

const char* KernelSetName(TKernelSet set) {
  switch (set) {
    case TKernelSet::Reference:
      return "reference";
    case TKernelSet::Sse2:
      return "sse2";
    case TKernelSet::Avx2:
      return "avx2";
  }
  return "?";
}

const TImagingKernels& Kernels() {
  return gActive;
}

bool KernelSetSupported(TKernelSet set) {
  switch (set) {
    case TKernelSet::Reference:
      return true;
    case TKernelSet::Sse2:
#if defined(CORVELLE_X86_64)
      return true;
#else
      return false;
#endif
    case TKernelSet::Avx2:
#if defined(CORVELLE_AVX2_PATHS)
      return ProcessorRunsAvx2();
#else
      return false;
#endif
  }
  return false;
}

const TImagingKernels& KernelsOf(TKernelSet set) {
  switch (set) {
    case TKernelSet::Reference:
      break;
    case TKernelSet::Sse2:
#if defined(CORVELLE_X86_64)
      return kSse2;
#else
      break;
#endif
    case TKernelSet::Avx2:
#if defined(CORVELLE_AVX2_PATHS)
      return kAvx2;
#else
      break;
#endif
  }
  return kReference;
}

std::vector<TKernelSet> SupportedKernelSets() {
  std::vector<TKernelSet> sets;
  for (TKernelSet set : {TKernelSet::Reference, TKernelSet::Sse2, TKernelSet::Avx2})
    if (KernelSetSupported(set)) sets.push_back(set);
  return sets;
}

TKernelSet BestKernelSet() {
  return SupportedKernelSets().back();
}

void UseKernelSet(TKernelSet set) {
  if (!KernelSetSupported(set)) throw Exception(std::string("Kernel set ") + KernelSetName(set) + " is not supported");
  gActive = KernelsOf(set);
}

TKernelScope::TKernelScope(TKernelSet set) : saved_(Kernels().Set) {
  UseKernelSet(set);
}

TKernelScope::~TKernelScope() {
  gActive = KernelsOf(saved_);
}

}  // namespace corvelle
