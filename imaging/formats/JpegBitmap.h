// The platform half of the JPEG decoder: the device-independent bitmap it decodes into and
// hands out as a TBitmapHandle. Natively a TMemoryBitmap, on Windows a DIB section; a decoder
// of Memory storage uses a TMemoryBitmap on both.
#pragma once

#include <cstdint>

#include "imaging/FastDIB.h"

namespace corvelle {

struct TJpegBitmap {
  TBitmapHandle Handle = nullptr;
  // Storage row 0 (the bottom row on screen) first; rows of RowBytes(width, bitCount) bytes.
  uint8_t* Bits = nullptr;
};

// A zero-filled bottom-up bitmap of 24 bits, or of 8 bits with the first colorCount entries
// of colors as its colour table. Raises Exception when the platform cannot make it.
TJpegBitmap CreateJpegBitmap(int32_t width, int32_t height, int bitCount, const TFPalette& colors, uint32_t colorCount);
// Frees a bitmap made by CreateJpegBitmap; a null handle is ignored.
void DestroyJpegBitmap(TBitmapHandle handle);

// The same in plain memory on every platform: the handle is the address of a TMemoryBitmap.
// What a thread that must not touch a Win32 object decodes into.
TJpegBitmap CreateMemoryJpegBitmap(int32_t width, int32_t height, int bitCount, const TFPalette& colors,
                                   uint32_t colorCount);
void DestroyMemoryJpegBitmap(TBitmapHandle handle);

}  // namespace corvelle
