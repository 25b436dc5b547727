#include "imaging/formats/PngDecoder.h"

#include <png.h>

#include <string>

#include "base/Exceptions.h"

namespace corvelle {
namespace {

// Owns a png_image from begin_read to its end, on every path.
class TPngReader {
 public:
  TPngReader(const uint8_t* data, size_t size) {
    image_.version = PNG_IMAGE_VERSION;
    if (!data || size == 0 || !png_image_begin_read_from_memory(&image_, data, size)) Fail();
  }
  ~TPngReader() { png_image_free(&image_); }
  TPngReader(const TPngReader&) = delete;
  TPngReader& operator=(const TPngReader&) = delete;

  png_image& Image() { return image_; }

  [[noreturn]] void Fail() {
    const std::string message = image_.message[0] ? image_.message : "PNG data not readable";
    throw Exception("PNG picture: " + message);
  }

 private:
  png_image image_{};
};

}  // namespace

void DecodePng(const uint8_t* data, size_t size, int64_t maxPixels, TFastDIB& image) {
  TPngReader reader(data, size);
  png_image& png = reader.Image();
  // libpng limits both sides to 2^31 - 1; the buffer's sides are 32-bit signed.
  if (png.width == 0 || png.height == 0 || png.width > INT32_MAX || png.height > INT32_MAX ||
      int64_t{png.width} * int64_t{png.height} > maxPixels)
    throw Exception("PNG picture too large: " + std::to_string(png.width) + " x " + std::to_string(png.height));
  png.format = PNG_FORMAT_BGR;
  const int32_t width = static_cast<int32_t>(png.width);
  const int32_t height = static_cast<int32_t>(png.height);
  image.Allocate(width, height, 24);
  const png_color black{0, 0, 0};
  // A negative stride lays the first (top) row at the end of the storage: bottom-up.
  const png_int_32 stride = -static_cast<png_int_32>(image.Stride());
  if (!png_image_finish_read(&png, &black, image.Bits(), stride, nullptr)) reader.Fail();
}

}  // namespace corvelle
