#include "imaging/Kernels.h"

#include "base/Exceptions.h"
#include "imaging/Reference.h"
#include "imaging/TransitionOps.h"
#include "imaging/simd/FastPaths.h"

namespace corvelle {
namespace {

constexpr TImagingKernels kReference{
    TKernelSet::Reference,         CopyRowsReference,        StretchBilinearReference,
    ResampleGaussianReference,     RotoZoomNearestReference, RotoZoomSmoothPacked8Reference,
    RotoZoomSmoothWide16Reference, CrossBlendReference,      MaskDissolveReference,
};

#if defined(CORVELLE_X86_64)
// The smoothing path of processors without MMX stays scalar: no x86-64 processor takes it.
constexpr TImagingKernels kSse2{
    TKernelSet::Sse2,
    CopyRowsFast,
    StretchBilinearSse2,
    ResampleGaussianSse2,
    RotoZoomNearestSse2,
    RotoZoomSmoothPacked8Sse2,
    RotoZoomSmoothWide16Reference,
    CrossBlendSse2,
    MaskDissolveSse2,
};
#endif

#if defined(CORVELLE_AVX2_PATHS)
constexpr TImagingKernels kAvx2{
    TKernelSet::Avx2,
    CopyRowsFast,
    StretchBilinearAvx2,
    ResampleGaussianAvx2,
    RotoZoomNearestAvx2,
    RotoZoomSmoothPacked8Avx2,
    RotoZoomSmoothWide16Reference,
    CrossBlendAvx2,
    MaskDissolveAvx2,
};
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
      // Detection may run from a static initialiser, before the run-time library's own.
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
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

void SetReferenceKernels(bool reference) {
  UseKernelSet(reference ? TKernelSet::Reference : BestKernelSet());
}

TKernelScope::TKernelScope(TKernelSet set) : saved_(Kernels().Set) {
  UseKernelSet(set);
}

TKernelScope::~TKernelScope() {
  gActive = KernelsOf(saved_);
}

}  // namespace corvelle
