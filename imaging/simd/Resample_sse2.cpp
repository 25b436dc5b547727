// The Gaussian resampling with SSE2: ResamplePasses.h on 128-bit registers.
#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imaging/FastDIB.h"
#include "imaging/TransitionOps.h"
#include "imaging/simd/FastPaths.h"
#include "imaging/simd/ResampleLines.h"

#if defined(CORVELLE_X86_64)

#include "imaging/simd/ResamplePasses.h"
#include "imaging/simd/Sse2Vector.h"

namespace corvelle {

void ResampleGaussianSse2(const TFastDIB& src, TFastDIB& dest) {
  ResampleWith<TSse2Vector>(src, dest);
}

}  // namespace corvelle

#endif
