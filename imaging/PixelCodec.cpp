/*
 * Converts between stored pixels and colours, one pixel at a time. The constructor settles depth
 * and channel layout once, and Read and Write choose their branch from them: the palette up to 8
 * bits, plain bytes when no masks apply, shifting and scaling by Channel otherwise. A colour
 * written to a palette format is first matched to its nearest entry, whose index WriteIndex then
 * stores.
 */
#include "imaging/PixelCodec.h"

#include <bit>

namespace corvelle {

// Only the palette's address is kept, so dib must outlive the codec.
TPixelCodec::TPixelCodec(const TFastDIB& dib)
    : bpp_(dib.Bpp()),
      masked_(dib.Bpp() == 16 || (dib.Bpp() == 32 && (dib.RMask() | dib.GMask() | dib.BMask()) != 0)),
      colors_(&dib.Colors()) {
  if (bpp_ == 16 && (dib.RMask() | dib.GMask() | dib.BMask()) == 0) {
    // A 16-bit buffer without masks is 5-5-5, as the platform reads it.
    r_ = ChannelOf(0x7C00u);
    g_ = ChannelOf(0x03E0u);
    b_ = ChannelOf(0x001Fu);
  } else {
    r_ = ChannelOf(dib.RMask());
    g_ = ChannelOf(dib.GMask());
    b_ = ChannelOf(dib.BMask());
  }
}

// The lowest set bit gives the shift: 0x03E0 has shift 5 and max 31. A zero mask takes shift 0,
// since counting its zeros would give 32, too far to shift a 32-bit value.
TPixelCodec::Channel TPixelCodec::ChannelOf(uint32_t mask) {
  Channel c;
  c.mask = mask;
  c.shift = mask ? std::countr_zero(mask) : 0;
  c.max = mask >> c.shift;
  return c;
}

// Scales to 0..255, rounding to the nearest: 16 in a 5-bit channel gives (16 * 255 + 15) / 31 =
// 132. A channel without a mask reads 0, which also avoids dividing by zero.
uint8_t TPixelCodec::Channel::Expand(uint32_t pixel) const {
  if (max == 0) return 0;
  const uint64_t v = (pixel & mask) >> shift;
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

// The way back, rounded too: 132 gives (132 * 31 + 127) / 255 = 16 again.
uint32_t TPixelCodec::Channel::Compress(uint8_t value) const {
  const uint64_t v = (static_cast<uint64_t>(value) * max + 127) / 255;
  return static_cast<uint32_t>(v << shift) & mask;
}

TFColorQuad TPixelCodec::Read(const uint8_t* row, int32_t x) const {
  const size_t i = static_cast<size_t>(x);
  switch (bpp_) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
      return (*colors_)[(row[i >> 3] >> (7 - (i & 7))) & 1];
    case 4:
      return (*colors_)[(row[i >> 1] >> ((i & 1) ? 0 : 4)) & 15];
    case 8:
      return (*colors_)[row[i]];
    case 24:
      return TFColorQuad{row[i * 3], row[i * 3 + 1], row[i * 3 + 2], 0};
    default:
      break;
  }
  uint32_t pixel;
  if (bpp_ == 16) {
    pixel = static_cast<uint32_t>(row[i * 2]) | static_cast<uint32_t>(row[i * 2 + 1]) << 8;
  } else if (!masked_) {
    return TFColorQuad{row[i * 4], row[i * 4 + 1], row[i * 4 + 2], 0};
  } else {
    pixel = static_cast<uint32_t>(row[i * 4]) | static_cast<uint32_t>(row[i * 4 + 1]) << 8 |
            static_cast<uint32_t>(row[i * 4 + 2]) << 16 | static_cast<uint32_t>(row[i * 4 + 3]) << 24;
  }
  TFColorQuad c;
  c.b = b_.Expand(pixel);
  c.g = g_.Expand(pixel);
  c.r = r_.Expand(pixel);
  c.reserved = 0;
  return c;
}

// Takes the smallest squared distance; equal distances keep the lower index, and an exact match
// ends the search.
uint8_t TPixelCodec::Nearest(TFColorQuad color) const {
  const int entries = 1 << bpp_;
  int best = 0;
  int bestDistance = INT32_MAX;
  for (int i = 0; i < entries && bestDistance != 0; ++i) {
    const TFColorQuad& p = (*colors_)[static_cast<size_t>(i)];
    const int db = p.b - color.b, dg = p.g - color.g, dr = p.r - color.r;
    const int distance = db * db + dg * dg + dr * dr;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

void TPixelCodec::WriteIndex(uint8_t* row, int32_t x, uint8_t index) const {
  const size_t i = static_cast<size_t>(x);
  switch (bpp_) {
    case 1: {
      const uint8_t bit = static_cast<uint8_t>(0x80u >> (i & 7));
      row[i >> 3] = static_cast<uint8_t>((row[i >> 3] & ~bit) | ((index & 1) ? bit : 0));
      break;
    }
    case 4: {
      const int shift = (i & 1) ? 0 : 4;
      row[i >> 1] = static_cast<uint8_t>((row[i >> 1] & ~(0x0F << shift)) | ((index & 15) << shift));
      break;
    }
    case 8:
      row[i] = index;
      break;
    default:
      break;
  }
}

void TPixelCodec::Write(uint8_t* row, int32_t x, TFColorQuad color) const {
  const size_t i = static_cast<size_t>(x);
  if (bpp_ <= 8) {
    WriteIndex(row, x, Nearest(color));
    return;
  }
  if (bpp_ == 24) {
    row[i * 3] = color.b;
    row[i * 3 + 1] = color.g;
    row[i * 3 + 2] = color.r;
    return;
  }
  if (bpp_ == 32 && !masked_) {
    row[i * 4] = color.b;
    row[i * 4 + 1] = color.g;
    row[i * 4 + 2] = color.r;
    row[i * 4 + 3] = 0;
    return;
  }
  const uint32_t pixel = r_.Compress(color.r) | g_.Compress(color.g) | b_.Compress(color.b);
  const int bytes = bpp_ / 8;
  // Low byte first, the order in which Read puts the pixel together.
  for (int k = 0; k < bytes; ++k)
    row[i * static_cast<size_t>(bytes) + static_cast<size_t>(k)] = static_cast<uint8_t>(pixel >> (8 * k));
}

}  // namespace corvelle
