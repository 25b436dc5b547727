// A WebP file of the user's folder as the show loads it: the demuxer, the first frame on its
// canvas, alpha over black, the EXIF chunk's orientation, then the fill.
#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/FillPicture.h"
#include "imaging/formats/WebpDecoder.h"
#include "tests/fuzz/FuzzTarget.h"

CORVELLE_FUZZ_TARGET(webp_picture) {
  using namespace corvelle;
  TFastDIB screen, decoded;
  screen.Allocate(32, 24, 32);
  int orientation = 1;
  try {
    // The fuzz run's own budget keeps each input fast; canvases over it are refused from
    // their headers, as the program refuses those over its own.
    DecodeWebp(data, size, fuzz::kFuzzBitmapBytes / 4, decoded, orientation);
    FillPicture(decoded, orientation, screen);
  } catch (const Exception&) {
  }
}
