// A file of the user's folder as the show loads it: decoded as the kind its contents claim
// (the show goes by the name, and a mismatch is a refusal, which the JPEG and PNG seeds reach
// too), turned upright by its EXIF orientation and filled to the screen.
#include <cstring>

#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/UserPicture.h"
#include "imaging/formats/JpegDecoder.h"
#include "imaging/formats/PixelBudget.h"
#include "tests/fuzz/JpegGate.h"

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The size the IHDR chunk declares, at 8 bytes a pixel (16-bit RGBA, the most libpng gives).
// Pictures over the pixel budget pass, as the JPEG gate lets refused ones pass: the decoder
// refuses them before any pixel memory, and that refusal is fuzzed too.
bool PngFitsFuzzRun(const uint8_t* data, size_t size) {
  if (size < 24) return true;  // refused before any pixel
  const uint64_t width = BigEndian32(data + 16), height = BigEndian32(data + 20);
  if (width == 0 || height == 0) return true;
  // Divided, not multiplied: two 32-bit sides overflow even 64 bits once the 8 bytes count.
  return height <= uint64_t{corvelle::fuzz::kFuzzBitmapBytes} / 8 / width ||
         height > uint64_t{corvelle::kPixelBudget} / width;
}

}  // namespace

CORVELLE_FUZZ_TARGET(user_picture) {
  using namespace corvelle;
  const bool png = size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
  if (png ? !PngFitsFuzzRun(data, size) : !fuzz::JpegFitsFuzzRun(data, size, 4)) return;
  TFastDIB screen, decodeBuffer;
  // A small screen, so that the seeds' pictures (64 x 48 and up) are decoded at a DCT scale.
  screen.Allocate(32, 24, 32);
  TJpegFriend decoder;
  try {
    LoadUserPicture(data, size, png ? TPictureKind::Png : TPictureKind::Jpeg, screen, decoder, decodeBuffer);
  } catch (const Exception&) {
  }
}
