#include "imaging/UserPicture.h"

#include "base/Exceptions.h"
#include "imaging/FillPicture.h"
#include "imaging/formats/ExifOrientation.h"
#include "imaging/formats/HeifDecoder.h"
#include "imaging/formats/PixelBudget.h"
#include "imaging/formats/PngDecoder.h"
#include "imaging/formats/WebpDecoder.h"
#include "imaging/formats/WicDecoder.h"

namespace corvelle {
namespace {

bool EndsWithNoCase(const std::wstring& name, const wchar_t* suffix) {
  const std::wstring s(suffix);
  if (name.size() < s.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    wchar_t c = name[name.size() - s.size() + i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != s[i]) return false;
  }
  return true;
}

// The built-in pictures decode at full scale, greyscale ones to 236 levels, with the same
// decoder.
struct TBuiltInSettingsAgain {
  TJpegFriend& decoder;
  ~TBuiltInSettingsAgain() {
    decoder.SetScaleDenominator(1);
    decoder.SetGreyToRgb(false);
  }
};

}  // namespace

TPictureKind PictureKindOfName(const std::wstring& name) {
  if (EndsWithNoCase(name, L".jpg") || EndsWithNoCase(name, L".jpeg")) return TPictureKind::Jpeg;
  if (EndsWithNoCase(name, L".png")) return TPictureKind::Png;
  if (EndsWithNoCase(name, L".webp")) return TPictureKind::Webp;
  if (EndsWithNoCase(name, L".heic") || EndsWithNoCase(name, L".heif") || EndsWithNoCase(name, L".hif"))
    return HeicSupported() ? TPictureKind::Heic : TPictureKind::None;
  if (EndsWithNoCase(name, L".avif")) return TPictureKind::Avif;
  const std::vector<std::wstring>& wic = WicExtensions();
  for (size_t i = 0; i < wic.size(); ++i)
    if (EndsWithNoCase(name, wic[i].c_str()))
      return static_cast<TPictureKind>(static_cast<int>(TPictureKind::Wic) + static_cast<int>(i));
  return TPictureKind::None;
}

void LoadUserPicture(const uint8_t* data, size_t size, TPictureKind kind, TFastDIB& Dest, TJpegFriend& decoder,
                     TFastDIB& decodeBuffer, const TDecodeControl& control, TBandPool* pool) {
  if (control.Cancelled()) throw TDecodeAbandoned();
  if (!data || size == 0) throw Exception("Empty picture file");
  int orientation = kOrientationUpright;
  const int wicIndex = static_cast<int>(kind) - static_cast<int>(TPictureKind::Wic);
  if (kind == TPictureKind::Jpeg) {
    const TBuiltInSettingsAgain reset{decoder};
    decoder.SetScaleDenominator(1);
    // All 256 grey levels: the 236-level palette is the masks'.
    decoder.SetGreyToRgb(true);
    // Refuses a picture over the pixel budget.
    decoder.LoadFromMemory(data, size);
    orientation = JpegExifOrientation(data, size);
    decoder.SetScaleDenominator(
        ChooseDctScale(decoder.Width(), decoder.Height(), orientation, Dest.Width(), Dest.AbsHeight()));
    decoder.Bitmap(control);
    // The built-in pictures are completed the way libjpeg completes them; a user's file that
    // ends early (runs out, or has its end of image before the last row) is broken, and skipped.
    if (decoder.Truncated()) throw Exception("JPEG picture truncated");
    decoder.LoadBitmapInto(decodeBuffer);
  } else if (kind == TPictureKind::Png) {
    DecodePng(data, size, kPixelBudget, decodeBuffer, control);
    orientation = PngExifOrientation(data, size);
  } else if (kind == TPictureKind::Webp) {
    DecodeWebp(data, size, kPixelBudget, decodeBuffer, orientation, control);
  } else if (kind == TPictureKind::Heic || kind == TPictureKind::Avif) {
    // libheif has already turned and mirrored the picture as its own properties say.
    DecodeHeif(data, size, kind == TPictureKind::Heic ? THeifFamily::Heic : THeifFamily::Avif, kPixelBudget,
               decodeBuffer, control);
  } else if (wicIndex >= 0 && static_cast<size_t>(wicIndex) < WicExtensions().size()) {
    DecodeWic(data, size, WicExtensions()[static_cast<size_t>(wicIndex)], kPixelBudget, decodeBuffer, orientation,
              control);
  } else {
    throw Exception("Not a picture file");
  }
  ThrowIfCancelled(control);
  FillPicture(decodeBuffer, orientation, Dest, pool);
}

}  // namespace corvelle
