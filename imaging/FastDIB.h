// TFastDIB: the image buffer that every picture, mask and frame lives in.
//
// Width and height in pixels; a positive height means the rows are stored bottom-up (storage
// row 0 is the bottom row on screen). Rows are padded to a multiple of four bytes and a row
// table gives the start of each storage row; row i + 1 follows row i in memory. Buffers of 8
// bits per pixel or fewer carry a 256-entry palette. Newly allocated storage is all zero.
//
// On Windows the storage is a DIB section selected into the buffer's own memory device
// context, so GDI draws text on the very bytes the pixel operations read; natively it is
// zeroed heap memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvelle {

class TBandPool;  // BandPool.h

// A palette entry, laid out like the platform's RGBQUAD.
struct TFColorQuad {
  uint8_t b = 0, g = 0, r = 0, reserved = 0;
  friend bool operator==(const TFColorQuad&, const TFColorQuad&) = default;
};
using TFPalette = std::array<TFColorQuad, 256>;

// A platform bitmap handle: an HBITMAP on Windows, a TMemoryBitmap* natively.
using TBitmapHandle = void*;

struct TMemoryBitmap;

// Where a buffer keeps its pixels: the platform's storage (on Windows a DIB section with its
// device context), or plain memory on every platform. A thread that must not touch a Win32
// object (a worker decoding the next picture) makes and fills only Memory buffers; a buffer
// of either kind copies into one of the other with CopyRect.
enum class TDibStorage { Platform, Memory };

// What LoadFromBitmapHandle learns about a bitmap, on either platform.
struct TBitmapInfo {
  bool DeviceIndependent = true;
  int32_t Width = 0;
  int32_t Height = 0;  // positive: bottom-up
  uint16_t BitCount = 0;
  uint32_t RMask = 0, GMask = 0, BMask = 0;  // 16 and 32 bits per pixel with channel masks
  uint32_t ColorCount = 0;                   // palette entries used, 8 bits or fewer
  TFPalette Colors{};
  const uint8_t* Bits = nullptr;
  size_t ImageSize = 0;  // bytes of pixel data
};

class TFastDIB {
 public:
  TFastDIB();
  explicit TFastDIB(TDibStorage storage);
  ~TFastDIB();
  TFastDIB(const TFastDIB&) = delete;
  TFastDIB& operator=(const TFastDIB&) = delete;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t AbsHeight() const { return height_ < 0 ? -height_ : height_; }
  uint16_t Bpp() const { return bpp_; }
  int32_t Stride() const { return stride_; }  // bytes per storage row, padding included
  size_t SizeBytes() const { return static_cast<size_t>(stride_) * static_cast<size_t>(AbsHeight()); }
  bool HasStorage() const { return bits_ != nullptr; }
  TDibStorage Storage() const { return storage_; }
  uint32_t RMask() const { return rMask_; }
  uint32_t GMask() const { return gMask_; }
  uint32_t BMask() const { return bMask_; }

  uint8_t* Bits() { return bits_; }
  const uint8_t* Bits() const { return bits_; }
  uint8_t* Row(int32_t storageRow) { return rows_[static_cast<size_t>(storageRow)]; }
  const uint8_t* Row(int32_t storageRow) const { return rows_[static_cast<size_t>(storageRow)]; }

  TFPalette& Colors() { return colors_; }
  const TFPalette& Colors() const { return colors_; }

  // Bits per pixel 0 means the display's depth. Same size, depth and layout with storage
  // present: nothing happens. Otherwise storage, context and font are released and made anew,
  // zero-filled.
  void Allocate(int32_t width, int32_t height, int bitCount);
  // Takes a device-independent bitmap over with its size, row order, depth, masks, colour
  // table and pixel bytes; a device-dependent one is converted at the display's depth.
  void LoadFromBitmapHandle(TBitmapHandle bitmap);
  // The same for a bitmap in memory, on every platform.
  void LoadFromMemoryBitmap(const TMemoryBitmap& bitmap);
  void ConvertDepth(int bitCount);
  // Whole-buffer copy: takes Src's format, reallocating only when it differs.
  void CopyFrom(const TFastDIB& src, bool copyPixels);
  // Rectangle copy; y coordinates count from the top of the picture as seen on screen.
  void CopyRect(const TFastDIB& src, int32_t dx, int32_t dy, int32_t w, int32_t h, int32_t sx, int32_t sy);

  // The operations given a pool draw their output rows in its bands, with the same bytes.
  //
  // Bilinear 16.16 stretch of this buffer (24 or 32 bits) into Dest, which keeps its size.
  void StretchBilinear(TFastDIB& dest, TBandPool* pool = nullptr) const;
  // The same from a thread beside the one that draws the frames (TBandPool::RunBehind).
  void StretchBilinearBehind(TFastDIB& dest, TBandPool* pool) const;
  // Filtered resampling of this 8-bit buffer into Dest, which keeps its size (filter 11:
  // Gaussian, radius 4).
  void Resample(TFastDIB& dest, int filter) const;
  // Draws this 32-bit buffer rotated and zoomed about (cx, cy) into Dest.
  void DrawRotoZoom(TFastDIB& dest, int32_t cx, int32_t cy, int32_t sinFactor, int32_t cosFactor, bool smooth,
                    TBandPool* pool = nullptr) const;
  // This := B + floor((A - B) * weight / 256), byte by byte.
  void CrossBlend(const TFastDIB& a, const TFastDIB& b, int32_t weight, TBandPool* pool = nullptr);

#ifdef _WIN32
  void* DC() const {
    return dc_;
  }  // HDC
  void* Handle() const {
    return handle_;
  }  // HBITMAP
  void DrawTo(void* dc, int32_t x, int32_t y) const;
  void SetFont(const std::string& faceName, int32_t height);
  void SetTextColor(uint32_t color);
// <windows.h> turns TextOut into TextOutA or TextOutW; the method keeps its own name however
// the headers are ordered, and the two aliases catch calls that the macro renamed.
#pragma push_macro("TextOut")
#undef TextOut
  void TextOut(int32_t x, int32_t y, const std::string& text);
  // The width in pixels of the text as TextOut would draw it with the context's font; 0
  // without a device context.
  int32_t TextWidth(const std::string& text) const;
  void TextOutA(int32_t x, int32_t y, const std::string& text) {
    TextOut(x, y, text);
  }
  void TextOutW(int32_t x, int32_t y, const std::string& text) {
    TextOut(x, y, text);
  }
#pragma pop_macro("TextOut")
#endif

  // Sets the palette, and on Windows the colour table of the device context too.
  void SetPalette(const TFPalette& colors);

 private:
  // The display's bits per pixel, for Allocate(..., 0): 32 natively.
  static int DisplayBitCount();
  void AllocateWithMasks(int32_t width, int32_t height, int bitCount, uint32_t r, uint32_t g, uint32_t b);
  void Release();
  // Exchanges everything, storage, context and font included (ConvertDepth builds the new
  // storage in a second buffer and takes it over).
  void Swap(TFastDIB& other) noexcept;
  // A device-dependent bitmap: allocated at the display's depth, the platform converts.
  void LoadDeviceDependent(TBitmapHandle bitmap, const TBitmapInfo& info);
  // Takes a device-independent bitmap over, as described.
  void LoadDescribed(const TBitmapInfo& info);
  // Makes zeroed storage for the current geometry (the platform half).
  void CreateStorage();
  void DestroyStorage();
  void BuildRowTable();

  TDibStorage storage_ = TDibStorage::Platform;
  int32_t width_ = 0;
  int32_t height_ = 0;
  uint16_t bpp_ = 0;
  int32_t stride_ = 0;
  uint32_t rMask_ = 0, gMask_ = 0, bMask_ = 0;
  TFPalette colors_{};
  uint8_t* bits_ = nullptr;
  std::vector<uint8_t*> rows_;
  void* dc_ = nullptr;      // HDC with the storage selected (Windows)
  void* handle_ = nullptr;  // HBITMAP of the DIB section (Windows)
  void* oldBitmap_ = nullptr;
  void* font_ = nullptr;  // HFONT attached to dc_ (Windows)
};

// The depths a buffer can have.
inline bool IsValidBitCount(int bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// Bytes per storage row of a bitmap: rows padded to a multiple of four bytes.
inline int32_t RowBytes(int32_t width, int bitCount) {
  return static_cast<int32_t>(((static_cast<int64_t>(width) * bitCount + 31) / 32) * 4);
}

}  // namespace corvelle
