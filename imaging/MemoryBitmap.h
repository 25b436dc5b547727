// A device-independent bitmap held in memory: the header that describes it and its pixel
// bytes, laid out as the platform's DIBs are (rows padded to four bytes, a positive height
// meaning bottom-up rows, a palette at 8 bits per pixel or fewer).
//
// Natively a TBitmapHandle is a pointer to one of these; on Windows it is an HBITMAP. Both
// are read through DescribeBitmap, so LoadFromBitmapHandle is the same code on both.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/FastDIB.h"

namespace corvelle {

struct TMemoryBitmap {
  int32_t Width = 0;
  int32_t Height = 0;  // positive: bottom-up
  uint16_t BitCount = 24;
  uint32_t RMask = 0, GMask = 0, BMask = 0;  // 16 and 32 bits per pixel with channel masks
  uint32_t ColorCount = 0;                   // palette entries used, 8 bits or fewer
  TFPalette Colors{};
  std::vector<uint8_t> Pixels;  // RowBytes(Width, BitCount) * |Height| bytes
};

// A zeroed bitmap of this size and depth (16 bits get the 5-5-5 masks, 8 bits or fewer a
// full colour table of black entries).
inline TMemoryBitmap MakeMemoryBitmap(int32_t width, int32_t height, uint16_t bitCount) {
  TMemoryBitmap bitmap;
  bitmap.Width = width;
  bitmap.Height = height;
  bitmap.BitCount = bitCount;
  if (bitCount == 16) {
    bitmap.RMask = 0x7C00u;
    bitmap.GMask = 0x03E0u;
    bitmap.BMask = 0x001Fu;
  }
  if (bitCount <= 8) bitmap.ColorCount = 1u << bitCount;
  const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  bitmap.Pixels.assign(static_cast<size_t>(RowBytes(width, bitCount)) * static_cast<size_t>(rows), 0);
  return bitmap;
}

// What LoadFromBitmapHandle learns of a memory bitmap; Bits stays valid as long as it does.
inline TBitmapInfo DescribeMemoryBitmap(const TMemoryBitmap& b) {
  TBitmapInfo info;
  info.DeviceIndependent = true;
  info.Width = b.Width;
  info.Height = b.Height;
  info.BitCount = b.BitCount;
  info.RMask = b.RMask;
  info.GMask = b.GMask;
  info.BMask = b.BMask;
  info.ColorCount = b.ColorCount;
  info.Colors = b.Colors;
  info.Bits = b.Pixels.data();
  info.ImageSize = b.Pixels.size();
  return info;
}

#ifndef _WIN32
// The native handle of a memory bitmap; the bitmap keeps ownership and must outlive its use.
inline TBitmapHandle HandleOf(TMemoryBitmap& bitmap) {
  return &bitmap;
}
#endif

// Describes the bitmap behind a handle: natively from the TMemoryBitmap it points to; on
// Windows from the DIB section (a device-dependent bitmap reports DeviceIndependent false
// and no pixel bytes). A null or unreadable handle raises Exception. Bits stays valid as
// long as the bitmap does.
TBitmapInfo DescribeBitmap(TBitmapHandle bitmap);

}  // namespace corvelle
