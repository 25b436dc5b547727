// The Gaussian resampling with AVX2: ResamplePasses.h on 256-bit registers.
//
// Everything between Avx2Begin.h and Avx2End.h is compiled for AVX2 and called only where the
// processor reports it (Kernels.cpp); the headers before it keep the default target.
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imaging/FastDIB.h"
#include "imaging/TransitionOps.h"
#include "imaging/simd/FastPaths.h"
#include "imaging/simd/ResampleLines.h"

#if defined(CORVELLE_AVX2_PATHS)

#include "imaging/simd/Avx2Begin.h"

#include "imaging/simd/Avx2Vector.h"
#include "imaging/simd/ResamplePasses.h"

namespace corvelle {

void ResampleGaussianAvx2(const TFastDIB& src, TFastDIB& dest) {
  ResampleWith<TAvx2Vector>(src, dest);
}

}  // namespace corvelle

#include "imaging/simd/Avx2End.h"

#endif
