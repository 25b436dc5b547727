// Windows pixel storage: a DIB section selected into the buffer's own memory device context,
// so that GDI draws text on the very bytes the pixel operations read.
//
// A buffer of width or height 0 has no DIB section (CreateDIBSection refuses an empty one):
// it keeps a one-byte heap block as its storage and has no device context, so drawing text
// on it or drawing it does nothing. A Memory buffer keeps its pixels on the heap likewise,
// without a device context: no text is drawn on it, and DrawTo draws it from its bytes.
#include <windows.h>

#include <climits>
#include <cstdlib>
#include <new>
#include <string>

#include "base/Exceptions.h"
#include "imaging/DibInfo_win32.h"
#include "imaging/FastDIB.h"

#undef TextOut

namespace corvelle {

namespace {

HDC AsDC(void* dc) {
  return static_cast<HDC>(dc);
}

}  // namespace

int TFastDIB::DisplayBitCount() {
  const TScreenDC screen;
  const int bits = screen.Get() ? GetDeviceCaps(screen.Get(), BITSPIXEL) : 0;
  switch (bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      return bits;
    case 15:
      return 16;
    default:
      return 32;
  }
}

void TFastDIB::CreateStorage() {
  if (storage_ == TDibStorage::Memory || width_ == 0 || height_ == 0) {
    const size_t bytes = SizeBytes();
    bits_ = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    if (!bits_) throw std::bad_alloc();
    return;
  }
  const TDibInfo info = DescribeStorage(width_, height_, bpp_, rMask_, gMask_, bMask_, colors_);
  void* bits = nullptr;
  // The section's memory comes zero-filled from the system.
  HBITMAP bitmap = CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    throw Exception("Cannot create a " + std::to_string(width_) + " x " + std::to_string(AbsHeight()) + " bitmap");
  }
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    DeleteObject(bitmap);
    throw Exception("Cannot create a device context");
  }
  oldBitmap_ = SelectObject(dc, bitmap);
  handle_ = bitmap;
  dc_ = dc;
  bits_ = static_cast<uint8_t*>(bits);
}

void TFastDIB::DestroyStorage() {
  if (dc_) {
    SelectObject(AsDC(dc_), static_cast<HGDIOBJ>(oldBitmap_));
    DeleteDC(AsDC(dc_));  // the font is no longer selected anywhere after this
  }
  if (font_) DeleteObject(static_cast<HGDIOBJ>(font_));
  if (handle_)
    DeleteObject(static_cast<HGDIOBJ>(handle_));
  else
    std::free(bits_);
  dc_ = nullptr;
  oldBitmap_ = nullptr;
  font_ = nullptr;
  handle_ = nullptr;
  bits_ = nullptr;
}

void TFastDIB::SetPalette(const TFPalette& colors) {
  colors_ = colors;
  if (!dc_ || bpp_ > 8) return;
  RGBQUAD table[256];
  const UINT entries = 1u << bpp_;
  for (UINT i = 0; i < entries; ++i) table[i] = RGBQUAD{colors[i].b, colors[i].g, colors[i].r, 0};
  SetDIBColorTable(AsDC(dc_), 0, entries, table);
}

void TFastDIB::DrawTo(void* dc, int32_t x, int32_t y) const {
  if (!bits_ || width_ == 0 || height_ == 0) return;
  if (dc_) {
    // A DIB section shows right side up whatever its row order.
    BitBlt(AsDC(dc), x, y, width_, AbsHeight(), AsDC(dc_), 0, 0, SRCCOPY);
    return;
  }
  const TDibInfo info = DescribeStorage(width_, height_, bpp_, rMask_, gMask_, bMask_, colors_);
  SetDIBitsToDevice(AsDC(dc), x, y, static_cast<DWORD>(width_), static_cast<DWORD>(AbsHeight()), 0, 0, 0,
                    static_cast<UINT>(AbsHeight()), bits_, info.Get(), DIB_RGB_COLORS);
}

void TFastDIB::SetFont(const std::string& faceName, int32_t height) {
  if (!dc_) return;
  HFONT font = CreateFontA(height, 0, 0, 0, 0, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, faceName.c_str());
  if (!font) throw Exception("Cannot create the font " + faceName);
  HGDIOBJ previous = SelectObject(AsDC(dc_), font);
  // The object selected before goes (deleting a stock font does nothing); so does our
  // previous font if something else had taken its place.
  if (previous) DeleteObject(previous);
  if (font_ && font_ != previous) DeleteObject(static_cast<HGDIOBJ>(font_));
  font_ = font;
}

void TFastDIB::SetTextColor(uint32_t color) {
  if (dc_) ::SetTextColor(AsDC(dc_), static_cast<COLORREF>(color));
}

namespace {
int TextLength(const std::string& text) {
  return text.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(text.size());
}
}  // namespace

void TFastDIB::TextOut(int32_t x, int32_t y, const std::string& text) {
  if (!dc_) return;
  ::TextOutA(AsDC(dc_), x, y, text.data(), TextLength(text));
  // GDI may batch its drawing; the pixel operations read the bytes right after this.
  GdiFlush();
}

int32_t TFastDIB::TextWidth(const std::string& text) const {
  SIZE size{0, 0};
  if (!dc_ || !GetTextExtentPoint32A(AsDC(dc_), text.data(), TextLength(text), &size)) return 0;
  return size.cx;
}

}  // namespace corvelle
