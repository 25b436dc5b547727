// Single pixels read and written as colours, in every format a TFastDIB can have: palette
// indices at 1, 4 and 8 bits, channel masks at 16 bits (and at 32 bits when set), plain
// blue-green-red bytes at 24 and 32 bits. The general path of conversions between depths.
#pragma once

#include <cstdint>

#include "imaging/FastDIB.h"

namespace corvelle {

class TPixelCodec {
 public:
  explicit TPixelCodec(const TFastDIB& dib);

  // The colour of pixel x of a storage row; the fourth byte comes out 0.
  TFColorQuad Read(const uint8_t* row, int32_t x) const;
  // Writes a colour in the buffer's format; at 8 bits or fewer, the nearest palette entry.
  // A plain 32-bit pixel gets 0 in its fourth byte.
  void Write(uint8_t* row, int32_t x, TFColorQuad color) const;
  // Writes a palette index (8 bits or fewer), keeping the row's other pixels of the byte.
  void WriteIndex(uint8_t* row, int32_t x, uint8_t index) const;

 private:
  struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;  // the channel's largest value, mask >> shift
    uint8_t Expand(uint32_t pixel) const;
    uint32_t Compress(uint8_t value) const;
  };
  static Channel ChannelOf(uint32_t mask);
  uint8_t Nearest(TFColorQuad color) const;

  int bpp_;
  bool masked_;  // 16 bits, or 32 bits with masks
  Channel r_, g_, b_;
  const TFPalette* colors_;
};

}  // namespace corvelle
