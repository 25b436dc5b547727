// On Windows a bitmap handle is an HBITMAP: a DIB section is read in place, a
// device-dependent bitmap is converted by GDI.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Exceptions.h"
#include "imaging/DibInfo_win32.h"
#include "imaging/FastDIB.h"
#include "imaging/MemoryBitmap.h"

namespace corvelle {

namespace {

// GetObject reports a DIB section's height as positive whatever its row order. GetDIBits,
// asked for the section's own format bottom-up, returns scan line k counted from the bottom
// of the picture: whether that is stored row k or row rows - 1 - k tells the order. Rows
// that read the same both ways say nothing, so the next pair is tried; a picture that is
// the same both ways round is taken as bottom-up, which shows it the same.
bool StoredTopDown(HBITMAP handle, const DIBSECTION& section) {
  const int32_t rows = section.dsBm.bmHeight;
  const size_t stride = static_cast<size_t>(section.dsBm.bmWidthBytes);
  // Whole bytes of pixels only: the bits after the last pixel of a row are undefined.
  const size_t compared = static_cast<size_t>(section.dsBm.bmWidth) * section.dsBmih.biBitCount / 8;
  const auto* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
  if (!bits || rows < 2 || compared == 0) return false;

  TDibInfo info{};
  info.Header = section.dsBmih;
  info.Header.biSize = sizeof(BITMAPINFOHEADER);
  info.Header.biHeight = rows;
  if (section.dsBmih.biCompression == BI_BITFIELDS)
    std::memcpy(info.Colors, section.dsBitfields, sizeof(section.dsBitfields));

  std::vector<uint8_t> line(stride);
  const TScreenDC screen;
  bool topDown = false;
  for (int32_t k = 0; k < rows / 2; ++k) {
    if (GetDIBits(screen.Get(), handle, static_cast<UINT>(k), 1, line.data(), info.Get(), DIB_RGB_COLORS) != 1) break;
    const bool low = std::memcmp(line.data(), bits + static_cast<size_t>(k) * stride, compared) == 0;
    const bool high = std::memcmp(line.data(), bits + static_cast<size_t>(rows - 1 - k) * stride, compared) == 0;
    if (low != high) {
      topDown = high;
      break;
    }
    if (!low) break;  // GDI changed the bytes: no telling, keep the usual order
  }
  return topDown;
}

}  // namespace

TBitmapInfo DescribeBitmap(TBitmapHandle bitmap) {
  if (!bitmap) throw Exception("Invalid bitmap handle");
  HBITMAP handle = static_cast<HBITMAP>(bitmap);
  DIBSECTION section{};
  const int got = GetObjectW(handle, sizeof(section), &section);
  TBitmapInfo info;
  if (got == static_cast<int>(sizeof(DIBSECTION))) {
    const BITMAPINFOHEADER& h = section.dsBmih;
    info.DeviceIndependent = true;
    info.Width = h.biWidth;
    info.Height = h.biHeight < 0 || StoredTopDown(handle, section) ? -section.dsBm.bmHeight : section.dsBm.bmHeight;
    info.BitCount = h.biBitCount;
    if (h.biCompression == BI_BITFIELDS) {
      info.RMask = section.dsBitfields[0];
      info.GMask = section.dsBitfields[1];
      info.BMask = section.dsBitfields[2];
    }
    if (h.biBitCount <= 8) {
      // The colour table is read through a device context that holds the section.
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = dc ? SelectObject(dc, handle) : nullptr;
      RGBQUAD table[256];
      const UINT entries = old ? GetDIBColorTable(dc, 0, 256, table) : 0;
      if (old) SelectObject(dc, old);
      if (dc) DeleteDC(dc);
      if (!old) throw Exception("Cannot read the colour table of a bitmap");
      info.ColorCount = entries;
      for (UINT i = 0; i < entries && i < 256; ++i)
        info.Colors[i] = TFColorQuad{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed, 0};
    }
    info.Bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
    // Never more than the section holds.
    const size_t held = static_cast<size_t>(section.dsBm.bmWidthBytes) * static_cast<size_t>(section.dsBm.bmHeight);
    info.ImageSize = h.biSizeImage ? std::min<size_t>(h.biSizeImage, held) : held;
    return info;
  }
  if (got >= static_cast<int>(sizeof(BITMAP))) {
    info.DeviceIndependent = false;
    info.Width = section.dsBm.bmWidth;
    info.Height = section.dsBm.bmHeight;
    info.BitCount = section.dsBm.bmBitsPixel;
    return info;
  }
  throw Exception("Invalid bitmap handle");
}

void TFastDIB::LoadDeviceDependent(TBitmapHandle bitmap, const TBitmapInfo& info) {
  Allocate(info.Width, info.Height, 0);
  if (!dc_) return;  // nothing to convert in an empty bitmap
  TDibInfo dib = DescribeStorage(width_, height_, bpp_, rMask_, gMask_, bMask_, colors_);
  const int lines = GetDIBits(TScreenDC().Get(), static_cast<HBITMAP>(bitmap), 0, static_cast<UINT>(AbsHeight()), bits_,
                              dib.Get(), DIB_RGB_COLORS);
  if (lines == 0) throw Exception("Cannot read the pixels of a bitmap");
  if (bpp_ <= 8) {
    TFPalette palette{};
    for (size_t i = 0; i < (size_t{1} << bpp_); ++i)
      palette[i] = TFColorQuad{dib.Colors[i].rgbBlue, dib.Colors[i].rgbGreen, dib.Colors[i].rgbRed, 0};
    SetPalette(palette);
  }
}

}  // namespace corvelle
