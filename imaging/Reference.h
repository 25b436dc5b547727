// Scalar references of the buffer operations: each reads like the arithmetic it defines, and
// a fast path must give the same bytes.
#pragma once

#include "imaging/FastDIB.h"

namespace corvelle {

// Bilinear 16.16 stretch of Source into Dest (both 24 or both 32 bits); Dest keeps its size.
void StretchBilinearReference(const TFastDIB& source, TFastDIB& dest);

}  // namespace corvelle
