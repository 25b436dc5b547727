// TJpegFriend: the one JPEG decoder class, over libjpeg.
//
// Colour pictures decode at full scale (unless a smaller DCT scale is asked for) with libjpeg's defaults (accurate
// integer IDCT, fancy upsampling, block smoothing) into a 24-bit blue-green-red bottom-up bitmap. Greyscale pictures
// are quantised by libjpeg itself to 236 grey levels with Floyd-Steinberg dithering, into an 8-bit bitmap of level
// indices with the matching grey palette (the built-in pictures and masks), or, when asked for, decode with all 256
// levels into the 24-bit bitmap (the user's own pictures). A JPEG of 12 bits per sample is refused when its header is
// read ("Unsupported JPEG data precision 12"). Scans are limited as DecodeLimits.h says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/FastDIB.h"
#include "imaging/formats/DecodeLimits.h"

namespace corvelle {

class TResourceStream;

class TJpegFriend {
 public:
  TJpegFriend();
  // Storage Memory: the bitmap is a TMemoryBitmap on every platform (no Win32 object), read
  // with LoadBitmapInto.
  explicit TJpegFriend(TDibStorage storage);
  ~TJpegFriend();
  TJpegFriend(const TJpegFriend&) = delete;
  TJpegFriend& operator=(const TJpegFriend&) = delete;

  // Takes a copy of the whole stream; any picture held before is dropped. Reads the header, so
  // that Width and Height are known; a header libjpeg rejects, or one that declares more
  // pixels than kPixelBudget, raises Exception and leaves the decoder empty (Width and Height 0).
  void LoadFromStream(const TResourceStream& stream);
  void LoadFromMemory(const uint8_t* data, size_t size);

  // The picture's full-scale size.
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  // Decodes at 1/denominator of the full scale through libjpeg's DCT scaling (1, 2, 4 or 8;
  // anything else is 1), each side rounded up. Kept across loads; a change drops the bitmap.
  // The built-in pictures decode at 1.
  void SetScaleDenominator(int denominator);
  int ScaleDenominator() const { return scaleDenominator_; }
  // The undecoded bytes of the picture last loaded, for reading its metadata.
  const std::vector<uint8_t>& Data() const { return data_; }

  // A greyscale picture decodes to the 24-bit bitmap with all 256 levels (true) or to the
  // 8-bit one of 236 levels (false, the default). Kept across loads; a change drops the bitmap.
  void SetGreyToRgb(bool rgb);
  bool GreyToRgb() const { return greyToRgb_; }

  // The decoded bitmap; decoding happens on the first call after a load. The decoder keeps
  // ownership of the handle and frees it on the next load and when destroyed. Raises
  // Exception when nothing is loaded, when libjpeg rejects the data and when the scans go over
  // the limits of DecodeLimits.h; TDecodeAbandoned when control's flag stops it. Nothing is
  // kept then, and the next call tries again. Warnings do not raise: a truncated picture is
  // completed as libjpeg completes it.
  TBitmapHandle Bitmap(const TDecodeControl& control = {});
  // The decoded bitmap (Bitmap) into image, whatever the decoder's storage.
  void LoadBitmapInto(TFastDIB& image);
  // True when the data of the bitmap last decoded ended before the picture did: it ran out, a
  // marker (an end of image, say) came inside a scan's coded data, or the file ended before a
  // component or, in a progressive file, a band of coefficients had any scan.
  bool Truncated() const { return truncated_; }

 private:
  void Decode(const TDecodeControl& control);
  void DropBitmap();

  TDibStorage storage_ = TDibStorage::Platform;
  std::vector<uint8_t> data_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int scaleDenominator_ = 1;
  bool greyToRgb_ = false;
  bool truncated_ = false;
  TBitmapHandle bitmap_ = nullptr;
};

}  // namespace corvelle
