// CopyRect: a rectangle from another buffer, y counted from the top as seen on screen.
//
// Coordinates are worked in 64 bits: the turn into storage rows and the clipping add and
// subtract arbitrary 32-bit values.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "imaging/FastDIB.h"
#include "imaging/Kernels.h"
#include "imaging/PixelCodec.h"
#include "imaging/TransitionOps.h"

namespace corvelle {

void CopyRowsReference(uint8_t* dest, ptrdiff_t destStride, const uint8_t* src, ptrdiff_t srcStride, size_t rowBytes,
                       size_t rows) {
  for (size_t i = 0; i < rows; ++i) {
    const ptrdiff_t row = static_cast<ptrdiff_t>(i);
    std::memmove(dest + row * destStride, src + row * srcStride, rowBytes);  // memmove: a buffer may copy within itself
  }
}

void TFastDIB::CopyRect(const TFastDIB& src, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy) {
  if (!HasStorage() || !src.HasStorage()) return;
  const int64_t srcRows = src.AbsHeight(), dstRows = AbsHeight();
  int64_t DX = dx, DY = dy, W = w, H = h, SX = sx, SY = sy;

  // Bottom-up buffers count storage rows from the bottom; each buffer is turned by itself.
  if (height_ > 0) DY = dstRows - H - DY;
  if (src.height_ > 0) SY = srcRows - H - SY;

  if (DX < 0) {
    SX -= DX;
    W += DX;
    DX = 0;
  }
  if (DY < 0) {
    SY -= DY;
    H += DY;
    DY = 0;
  }
  if (SX < 0) {
    DX -= SX;
    W += SX;
    SX = 0;
  }
  if (SY < 0) {
    DY -= SY;
    H += SY;
    SY = 0;
  }
  if (SX >= src.width_ || SY >= srcRows || DX >= width_ || DY >= dstRows) return;

  W = std::min({W, src.width_ - SX, width_ - DX});
  H = std::min({H, srcRows - SY, dstRows - DY});
  if (W <= 0 || H <= 0) return;

  if (bpp_ == src.bpp_ && bpp_ >= 8) {
    // Rows follow each other at the buffer's stride: row i + 1 starts one stride after row i.
    const size_t bytesPerPixel = bpp_ / 8u;
    const uint8_t* s = src.Row(static_cast<int32_t>(SY)) + static_cast<size_t>(SX) * bytesPerPixel;
    uint8_t* d = Row(static_cast<int32_t>(DY)) + static_cast<size_t>(DX) * bytesPerPixel;
    Kernels().CopyRows(d, stride_, s, src.stride_, static_cast<size_t>(W) * bytesPerPixel, static_cast<size_t>(H));
    return;
  }

  const TPixelCodec in(src), out(*this);
  for (int64_t i = 0; i < H; ++i) {
    const uint8_t* s = src.Row(static_cast<int32_t>(SY + i));
    uint8_t* d = Row(static_cast<int32_t>(DY + i));
    for (int64_t k = 0; k < W; ++k)
      out.Write(d, static_cast<int32_t>(DX + k), in.Read(s, static_cast<int32_t>(SX + k)));
  }
}

}  // namespace corvelle
