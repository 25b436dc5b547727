// ConvertDepth: the same picture in new storage of another depth.
#include <cstdint>
#include <unordered_map>

#include "imaging/FastDIB.h"
#include "imaging/PixelCodec.h"

namespace corvelle {

namespace {

// 24 to 32 bits, the picture path's case: blue, green, red to bytes 0 to 2; the fourth byte
// stays the 0 that new storage holds, and the source rows' padding is skipped.
void Convert24To32(const TFastDIB& src, TFastDIB& dst) {
  for (int32_t y = 0; y < src.AbsHeight(); ++y) {
    const uint8_t* s = src.Row(y);
    uint8_t* d = dst.Row(y);
    for (int32_t x = 0; x < src.Width(); ++x, s += 3, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
}

// To a palette depth: the palette is made of the first distinct colours met in storage order,
// as many as the depth holds; colours met after it is full get index 0.
void ConvertToPalette(const TFastDIB& src, TFastDIB& dst) {
  const TPixelCodec in(src), out(dst);
  const size_t capacity = size_t{1} << dst.Bpp();
  TFPalette palette{};
  size_t used = 0;
  std::unordered_map<uint32_t, uint8_t> index;
  for (int32_t y = 0; y < src.AbsHeight(); ++y) {
    const uint8_t* s = src.Row(y);
    uint8_t* d = dst.Row(y);
    for (int32_t x = 0; x < src.Width(); ++x) {
      const TFColorQuad c = in.Read(s, x);
      const uint32_t key = uint32_t{c.b} | uint32_t{c.g} << 8 | uint32_t{c.r} << 16;
      uint8_t i = 0;
      if (auto it = index.find(key); it != index.end()) {
        i = it->second;
      } else if (used < capacity) {
        i = static_cast<uint8_t>(used);
        palette[used++] = c;
        index.emplace(key, i);
      }
      out.WriteIndex(d, x, i);
    }
  }
  dst.SetPalette(palette);
}

void ConvertGeneral(const TFastDIB& src, TFastDIB& dst) {
  const TPixelCodec in(src), out(dst);
  for (int32_t y = 0; y < src.AbsHeight(); ++y) {
    const uint8_t* s = src.Row(y);
    uint8_t* d = dst.Row(y);
    for (int32_t x = 0; x < src.Width(); ++x) out.Write(d, x, in.Read(s, x));
  }
}

}  // namespace

void TFastDIB::ConvertDepth(int bitCount) {
  if (bitCount == 0) bitCount = DisplayBitCount();
  if (HasStorage() && bitCount == bpp_) return;

  TFastDIB converted(storage_);
  converted.Allocate(width_, height_, bitCount);  // same size and row order; raises on a bad depth
  if (HasStorage()) {
    if (bpp_ == 24 && bitCount == 32)
      Convert24To32(*this, converted);
    else if (bitCount <= 8)
      ConvertToPalette(*this, converted);
    else
      ConvertGeneral(*this, converted);
  }
  // The old storage, its context and font go with `converted`.
  Swap(converted);
}

}  // namespace corvelle
