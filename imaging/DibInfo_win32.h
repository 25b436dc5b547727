// The platform's description of a TFastDIB's storage, for CreateDIBSection, GetDIBits and
// SetDIBitsToDevice. Win32 only.
#pragma once

#include <windows.h>

#include <cstring>

#include "imaging/FastDIB.h"

namespace corvelle {

// The screen's device context from GDI itself rather than from user32's GetDC, so that the
// pixel library needs nothing of the window manager.
class TScreenDC {
 public:
  TScreenDC() : dc_(CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr)) {}
  ~TScreenDC() {
    if (dc_) DeleteDC(dc_);
  }
  TScreenDC(const TScreenDC&) = delete;
  TScreenDC& operator=(const TScreenDC&) = delete;

  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

// A BITMAPINFO with room for a full colour table, or for the three channel masks that
// BI_BITFIELDS puts in the table's place.
struct TDibInfo {
  BITMAPINFOHEADER Header;
  RGBQUAD Colors[256];

  const BITMAPINFO* Get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
  BITMAPINFO* Get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

inline TDibInfo DescribeStorage(int32_t width, int32_t height, int bitCount, uint32_t r, uint32_t g, uint32_t b,
                                const TFPalette& colors) {
  TDibInfo info{};
  info.Header.biSize = sizeof(BITMAPINFOHEADER);
  info.Header.biWidth = width;
  info.Header.biHeight = height;  // the sign keeps the row order
  info.Header.biPlanes = 1;
  info.Header.biBitCount = static_cast<WORD>(bitCount);
  info.Header.biCompression = BI_RGB;
  info.Header.biSizeImage =
      static_cast<DWORD>(RowBytes(width, bitCount)) * static_cast<DWORD>(height < 0 ? -int64_t{height} : height);
  if ((bitCount == 16 || bitCount == 32) && (r | g | b) != 0) {
    info.Header.biCompression = BI_BITFIELDS;
    const DWORD masks[3] = {r, g, b};
    static_assert(sizeof(masks) <= sizeof(info.Colors));
    std::memcpy(info.Colors, masks, sizeof(masks));
  } else if (bitCount <= 8) {
    info.Header.biClrUsed = 1u << bitCount;
    for (size_t i = 0; i < info.Header.biClrUsed; ++i)
      info.Colors[i] = RGBQUAD{colors[i].b, colors[i].g, colors[i].r, 0};
  }
  return info;
}

}  // namespace corvelle
