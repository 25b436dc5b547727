/*
 * Manages the lifetime of a buffer's storage and its geometry, while the platform half makes and
 * frees the memory itself. Allocate checks its arguments and picks the masks, then
 * AllocateWithMasks sets the geometry, calls CreateStorage and builds the row table. CopyFrom
 * takes the same path with the source's masks, and Swap exchanges two whole buffers.
 */
#include "imaging/FastDIB.h"

#include <cstring>
#include <utility>

#include "base/Exceptions.h"
#include "imaging/Kernels.h"

namespace corvelle {

TFastDIB::TFastDIB() = default;

TFastDIB::TFastDIB(TDibStorage storage) : storage_(storage) {}

TFastDIB::~TFastDIB() {
  Release();
}

// Geometry, masks and palette stay as they were, so a caller that goes on using the buffer must
// set or clear the geometry itself.
void TFastDIB::Release() {
  DestroyStorage();
  bits_ = nullptr;
  rows_.clear();
}

void TFastDIB::BuildRowTable() {
  const int32_t rows = AbsHeight();
  rows_.resize(static_cast<size_t>(rows));
  for (int32_t i = 0; i < rows; ++i)
    rows_[static_cast<size_t>(i)] = bits_ + static_cast<size_t>(i) * static_cast<size_t>(stride_);
}

void TFastDIB::Allocate(int32_t width, int32_t height, int bitCount) {
  if (bitCount == 0) bitCount = DisplayBitCount();
  if (!IsValidBitCount(bitCount)) throw Exception("Invalid bit depth " + std::to_string(bitCount));
  if (width < 0) throw Exception("Invalid bitmap width " + std::to_string(width));
  // This value has no positive 32-bit counterpart, so AbsHeight could not negate it.
  if (height == INT32_MIN) throw Exception("Invalid bitmap height");

  // 16 bits default to 5-5-5; every other depth has no channel masks.
  const uint32_t r = bitCount == 16 ? 0x7C00u : 0u, g = bitCount == 16 ? 0x03E0u : 0u,
                 b = bitCount == 16 ? 0x001Fu : 0u;
  AllocateWithMasks(width, height, bitCount, r, g, b);
}

void TFastDIB::AllocateWithMasks(int32_t width, int32_t height, int bitCount, uint32_t r, uint32_t g, uint32_t b) {
  // Height is compared with its sign, so a change of row order alone reallocates. On a match the
  // old pixels stay and are not cleared.
  if (HasStorage() && width == width_ && height == height_ && bitCount == bpp_ && r == rMask_ && g == gMask_ &&
      b == bMask_)
    return;

  // Rounds up to whole 32-bit words: 5 pixels at 24 bits give (120 + 31) / 32 * 4 = 16 bytes, 15
  // of them pixels.
  const int64_t stride = (static_cast<int64_t>(width) * bitCount + 31) / 32 * 4;
  const int64_t total = stride * (height < 0 ? -static_cast<int64_t>(height) : height);
  // The platform's bitmap sizes are 32-bit: refuse what it could not describe, before
  // anything is released.
  if (total > INT32_MAX) throw Exception("Bitmap too large");

  Release();
  width_ = width;
  height_ = height;
  bpp_ = static_cast<uint16_t>(bitCount);
  rMask_ = r;
  gMask_ = g;
  bMask_ = b;
  stride_ = static_cast<int32_t>(stride);
  try {
    // Reads the geometry set above and sets bits_, from which the row table is then computed.
    CreateStorage();
    BuildRowTable();
  } catch (...) {
    // Never leave a size behind without the storage it describes.
    Release();
    width_ = height_ = stride_ = 0;
    bpp_ = 0;
    rMask_ = gMask_ = bMask_ = 0;
    throw;
  }
}

void TFastDIB::Swap(TFastDIB& other) noexcept {
  std::swap(storage_, other.storage_);
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  std::swap(bpp_, other.bpp_);
  std::swap(stride_, other.stride_);
  std::swap(rMask_, other.rMask_);
  std::swap(gMask_, other.gMask_);
  std::swap(bMask_, other.bMask_);
  std::swap(colors_, other.colors_);
  std::swap(bits_, other.bits_);
  // The row pointers lead into the pixel storage, not into the object, so they stay valid once
  // bits_ has moved along.
  std::swap(rows_, other.rows_);
  std::swap(dc_, other.dc_);
  std::swap(handle_, other.handle_);
  std::swap(oldBitmap_, other.oldBitmap_);
  std::swap(font_, other.font_);
}

void TFastDIB::CopyFrom(const TFastDIB& src, bool copyPixels) {
  if (&src == this) return;
  if (!src.HasStorage()) {
    // An empty source makes an empty buffer.
    Release();
    width_ = height_ = 0;
    bpp_ = 0;
    stride_ = 0;
    rMask_ = gMask_ = bMask_ = 0;
    return;
  }
  // The storage kind is not taken over: a Memory buffer stays one.
  AllocateWithMasks(src.width_, src.height_, src.bpp_, src.rMask_, src.gMask_, src.bMask_);
  // Needed even after a fresh allocation, since CreateStorage knows only this buffer's earlier
  // palette.
  if (bpp_ <= 8) SetPalette(src.colors_);
  // One block: the storage of both is SizeBytes() contiguous bytes, padding included.
  if (copyPixels && src.bits_ && bits_) Kernels().CopyRows(bits_, 0, src.bits_, 0, SizeBytes(), 1);
}

}  // namespace corvelle
