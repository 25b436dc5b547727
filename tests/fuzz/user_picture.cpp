// A file of the user's folder as the show loads it: decoded as the kind its contents claim
// (the show goes by the name, and a mismatch is a refusal, which the JPEG and PNG seeds reach
// too), turned upright by its EXIF orientation and filled to the screen.
#include <cstring>

#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/JpegDecoder.h"
#include "imaging/UserPicture.h"
#include "tests/fuzz/JpegGate.h"

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The size the IHDR chunk declares, at 8 bytes a pixel (16-bit RGBA, the most libpng gives).
bool PngFitsFuzzRun(const uint8_t* data, size_t size) {
  if (size < 24) return true;  // refused before any pixel
  const uint64_t width = BigEndian32(data + 16), height = BigEndian32(data + 20);
  // Divided, not multiplied: two 32-bit sides overflow even 64 bits once the 8 bytes count.
  return width == 0 || height <= uint64_t{corvelle::fuzz::kFuzzBitmapBytes} / 8 / width;
}

}  // namespace

CORVELLE_FUZZ_TARGET(user_picture) {
  using namespace corvelle;
  const bool png = size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
  if (png ? !PngFitsFuzzRun(data, size) : !fuzz::JpegFitsFuzzRun(data, size, 4)) return;
  TFastDIB screen, decodeBuffer;
  screen.Allocate(320, 200, 32);
  TJpegFriend decoder;
  try {
    LoadUserPicture(data, size, png ? TPictureKind::Png : TPictureKind::Jpeg, screen, decoder, decodeBuffer);
  } catch (const Exception&) {
  }
}
