// A HEIC or AVIF file of the user's folder as the show loads it: libheif, with libde265 or
// dav1d, the reduction to 8 bits, alpha over black, then the fill. The family follows the
// file's brands (the show goes by the name; the refusal of the other family is reached too).
#include <libheif/heif.h>

#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/FillPicture.h"
#include "imaging/formats/ExifOrientation.h"
#include "imaging/formats/HeifDecoder.h"
#include "tests/fuzz/FuzzTarget.h"

CORVELLE_FUZZ_TARGET(heif_picture) {
  using namespace corvelle;
  if (size < 12) return;
  const THeifFamily family =
      heif_has_compatible_brand(data, static_cast<int>(size), "avif") == 1 ? THeifFamily::Avif : THeifFamily::Heic;
  TFastDIB screen, decoded;
  screen.Allocate(32, 24, 32);
  try {
    // The fuzz run's own budget keeps each input fast; pictures over it are refused from
    // their headers, as the program refuses those over its own.
    DecodeHeif(data, size, family, fuzz::kFuzzBitmapBytes / 4, decoded);
    FillPicture(decoded, kOrientationUpright, screen);
  } catch (const Exception&) {
  }
}
