// On Windows the decoder's bitmap is a DIB section, so LoadFromBitmapHandle reads it as it
// reads any device-independent bitmap of the platform.
#include <windows.h>

#include "base/Exceptions.h"
#include "imaging/formats/JpegBitmap.h"

namespace corvelle {

TJpegBitmap CreateJpegBitmap(int32_t width, int32_t height, int bitCount, const TFPalette& colors,
                             uint32_t colorCount) {
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[256];
  } info{};
  info.Header.biSize = sizeof(BITMAPINFOHEADER);
  info.Header.biWidth = width;
  info.Header.biHeight = height;  // positive: bottom-up
  info.Header.biPlanes = 1;
  info.Header.biBitCount = static_cast<WORD>(bitCount);
  info.Header.biCompression = BI_RGB;
  info.Header.biSizeImage = static_cast<DWORD>(RowBytes(width, bitCount)) * static_cast<DWORD>(height);
  if (bitCount <= 8) {
    info.Header.biClrUsed = colorCount;
    for (uint32_t i = 0; i < colorCount && i < 256; ++i)
      info.Colors[i] = RGBQUAD{colors[i].b, colors[i].g, colors[i].r, 0};
  }
  // The section's memory comes zero-filled from the system.
  void* bits = nullptr;
  HBITMAP handle =
      CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!handle || !bits) {
    if (handle) DeleteObject(handle);
    throw Exception("Cannot create a " + std::to_string(width) + " x " + std::to_string(height) + " bitmap");
  }
  return TJpegBitmap{handle, static_cast<uint8_t*>(bits)};
}

void DestroyJpegBitmap(TBitmapHandle handle) {
  if (handle) DeleteObject(static_cast<HBITMAP>(handle));
}

}  // namespace corvelle
