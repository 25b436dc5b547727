// Scalar references of the buffer operations: each reads like the arithmetic it defines, and
// a fast path must give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/FastDIB.h"

namespace corvelle {

// `rows` rows of `rowBytes` bytes, row i from src + i * srcStride to dest + i * destStride, in
// increasing i, each with memmove (CopyRect and CopyFrom).
void CopyRowsReference(uint8_t* dest, ptrdiff_t destStride, const uint8_t* src, ptrdiff_t srcStride, size_t rowBytes,
                       size_t rows);

// Bilinear 16.16 stretch of Source into Dest (both 24 or both 32 bits); Dest keeps its size.
void StretchBilinearReference(const TFastDIB& source, TFastDIB& dest);

}  // namespace corvelle
