#include "imaging/FillPicture.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "imaging/formats/ExifOrientation.h"

namespace corvelle {
namespace {

// n / d rounded to the nearest integer, halves to the even neighbour; n >= 0, d > 0.
int64_t RoundedQuotient(int64_t n, int64_t d) {
  int64_t q = n / d;
  const int64_t twice = 2 * (n % d);
  if (twice > d || (twice == d && (q & 1))) ++q;
  return q;
}

int64_t CeilDiv(int64_t n, int64_t d) {
  return (n + d - 1) / d;
}

// Where the upright picture's pixel (ux, uy) is stored in a width x height picture of the
// given orientation, both counted from the top left as seen.
void StoredPosition(int orientation, int64_t width, int64_t height, int64_t ux, int64_t uy, int64_t& sx, int64_t& sy) {
  switch (orientation) {
    case 2:
      sx = width - 1 - ux, sy = uy;
      break;
    case 3:
      sx = width - 1 - ux, sy = height - 1 - uy;
      break;
    case 4:
      sx = ux, sy = height - 1 - uy;
      break;
    case 5:
      sx = uy, sy = ux;
      break;
    case 6:
      sx = uy, sy = height - 1 - ux;
      break;
    case 7:
      sx = width - 1 - uy, sy = height - 1 - ux;
      break;
    case 8:
      sx = width - 1 - uy, sy = ux;
      break;
    default:
      sx = ux, sy = uy;
      break;
  }
}

}  // namespace

TCropRect FillCropRect(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight) {
  const int64_t w = width, h = height, sw = screenWidth, sh = screenHeight;
  TCropRect crop{0, 0, width, height};
  if (w * sh > h * sw) {
    crop.Width = static_cast<int32_t>(std::clamp<int64_t>(RoundedQuotient(h * sw, sh), 1, w));
    crop.Left = (width - crop.Width) / 2;
  } else {
    crop.Height = static_cast<int32_t>(std::clamp<int64_t>(RoundedQuotient(w * sh, sw), 1, h));
    crop.Top = (height - crop.Height) / 2;
  }
  return crop;
}

int ChooseDctScale(int32_t width, int32_t height, int orientation, int32_t screenWidth, int32_t screenHeight) {
  const int64_t uprightWidth = OrientationSwapsSides(orientation) ? height : width;
  const int64_t uprightHeight = OrientationSwapsSides(orientation) ? width : height;
  for (int denominator : {8, 4, 2})
    if (CeilDiv(uprightWidth, denominator) >= screenWidth && CeilDiv(uprightHeight, denominator) >= screenHeight)
      return denominator;
  return 1;
}

void OrientCrop(const TFastDIB& src, int orientation, const TCropRect& crop, TFastDIB& dest, TBandPool* pool) {
  if (orientation < 1 || orientation > 8) orientation = kOrientationUpright;
  const int64_t width = src.Width(), height = src.AbsHeight();
  const int64_t uprightWidth = OrientationSwapsSides(orientation) ? height : width;
  const int64_t uprightHeight = OrientationSwapsSides(orientation) ? width : height;
  if ((src.Bpp() != 24 && src.Bpp() != 32) || !src.HasStorage() || crop.Width <= 0 || crop.Height <= 0 ||
      crop.Left < 0 || crop.Top < 0 || crop.Left + int64_t{crop.Width} > uprightWidth ||
      crop.Top + int64_t{crop.Height} > uprightHeight)
    throw Exception("Picture crop outside the picture");

  dest.Allocate(crop.Width, crop.Height, 32);
  const int64_t pixelBytes = src.Bpp() / 8, stride = src.Stride();
  const bool bottomUp = src.Height() > 0;
  // Byte offset of the stored pixel (sx, sy), counted from the top as seen.
  const auto offset = [&](int64_t sx, int64_t sy) {
    const int64_t storageRow = bottomUp ? height - 1 - sy : sy;
    return storageRow * stride + sx * pixelBytes;
  };
  const uint8_t* bits = src.Bits();
  // Each row of the crop from its own row or column of the picture.
  RunBehindInBands(pool, crop.Height, [&](TRowBand rows) {
    for (int32_t y = rows.Begin; y < rows.End; ++y) {
      int64_t sx, sy, nx, ny;
      StoredPosition(orientation, width, height, crop.Left, crop.Top + y, sx, sy);
      StoredPosition(orientation, width, height, crop.Left + 1, crop.Top + y, nx, ny);
      // One step to the right in the upright picture is one fixed step in storage; with a
      // crop one pixel wide it is never taken.
      const int64_t step = offset(nx, ny) - offset(sx, sy);
      const uint8_t* s = bits + offset(sx, sy);
      uint8_t* d = dest.Row(crop.Height - 1 - y);
      for (int32_t x = 0; x < crop.Width; ++x, d += 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 0;
        if (x + 1 < crop.Width) s += step;
      }
    }
  });
}

void FillPicture(const TFastDIB& decoded, int orientation, TFastDIB& Dest, TBandPool* pool) {
  if (Dest.Width() <= 0 || Dest.AbsHeight() <= 0) return;
  const bool swaps = OrientationSwapsSides(orientation);
  const int32_t uprightWidth = swaps ? decoded.AbsHeight() : decoded.Width();
  const int32_t uprightHeight = swaps ? decoded.Width() : decoded.AbsHeight();
  if (uprightWidth <= 0 || uprightHeight <= 0) throw Exception("Empty picture");
  const TCropRect crop = FillCropRect(uprightWidth, uprightHeight, Dest.Width(), Dest.AbsHeight());
  // The stretch's 16.16 steps need sides below 32768.
  if (crop.Width >= 32768 || crop.Height >= 32768) throw Exception("Picture too large to scale");
  TFastDIB cropped(Dest.Storage());
  OrientCrop(decoded, orientation, crop, cropped, pool);
  cropped.StretchBilinearBehind(Dest, pool);
}

}  // namespace corvelle
