// A JPEG file as the mask transition loads its mask: decode (a greyscale picture straight to
// 8 bits), ConvertDepth(8), resample to the screen.
#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/PictureLoader.h"
#include "tests/fuzz/JpegGate.h"

CORVELLE_FUZZ_TARGET(jpeg_mask) {
  using namespace corvelle;
  // Gated at 8 bits: a greyscale picture too large for the picture path at 32 must still get here.
  if (!fuzz::JpegFitsFuzzRun(data, size, 1)) return;
  TFastDIB maskImage, mask;
  try {
    DecodeMaskImage(data, size, maskImage);
    mask.Allocate(320, 200, 8);
    maskImage.Resample(mask, 11);
  } catch (const Exception&) {
  }
}
