// A JPEG file as the show loads a picture: decode, convert to 32 bits, stretch to the screen.
#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/PictureLoader.h"
#include "imaging/formats/JpegDecoder.h"
#include "tests/fuzz/JpegGate.h"

CORVELLE_FUZZ_TARGET(jpeg_picture) {
  using namespace corvelle;
  // The decode buffer holds the picture at 24 bits, then at 32.
  if (!fuzz::JpegFitsFuzzRun(data, size, 4)) return;
  TFastDIB screen, decodeBuffer;
  screen.Allocate(320, 200, 32);
  TJpegFriend decoder;
  try {
    DecodePicture(data, size, screen, decoder, decodeBuffer);
  } catch (const Exception&) {
  }
}
