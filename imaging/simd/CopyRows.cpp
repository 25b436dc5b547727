// The fast row copy: rows that lie back to back in both buffers (whole rows of 32-bit
// buffers, which have no padding) are one block, and one memcpy of a block lets the C
// library pick its best strategy for the size (non-temporal stores for whole frames). The
// per-row copy in increasing order stays for everything else, and for copies within one
// buffer whose ranges overlap, where that order is part of the result.
#include <cstring>

#include "imaging/simd/FastPaths.h"

namespace corvelle {

void CopyRowsFast(uint8_t* dest, ptrdiff_t destStride, const uint8_t* src, ptrdiff_t srcStride, size_t rowBytes,
                  size_t rows) {
  if (rows == 0 || rowBytes == 0) return;
  const auto contiguous = [&](ptrdiff_t stride) { return rows == 1 || stride == static_cast<ptrdiff_t>(rowBytes); };
  if (contiguous(destStride) && contiguous(srcStride)) {
    const size_t bytes = rowBytes * rows;
    const uintptr_t d = reinterpret_cast<uintptr_t>(dest), s = reinterpret_cast<uintptr_t>(src);
    if (d + bytes <= s || s + bytes <= d) {
      std::memcpy(dest, src, bytes);
      return;
    }
    if (rows == 1) {
      std::memmove(dest, src, bytes);
      return;
    }
  }
  for (size_t i = 0; i < rows; ++i) {
    const ptrdiff_t row = static_cast<ptrdiff_t>(i);
    std::memmove(dest + row * destStride, src + row * srcStride, rowBytes);
  }
}

}  // namespace corvelle
