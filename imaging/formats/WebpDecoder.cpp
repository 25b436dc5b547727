/*
 * Turns the first frame of a WebP file into a 32-bit top-down bitmap of the whole canvas, with
 * transparency laid over black. The demuxer checks the container and yields the frame, whose bytes
 * then go piecewise through an incremental decoder that writes directly into the bitmap. A second
 * pass over the same pixels applies alpha and clears the fourth byte. Failures raise Exception and
 * may leave a partly filled image once it has been allocated.
 */
#include "imaging/formats/WebpDecoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "base/Exceptions.h"
#include "imaging/formats/ExifOrientation.h"
#include "imaging/formats/Rgba8.h"

namespace corvelle {
namespace {

// The input is handed to libwebp's incremental decoder in pieces of this size, so that a
// large picture can be abandoned between them.
constexpr size_t kChunkBytes = 64 * 1024;

// Lets unique_ptr release the demuxer when Fail or a cancellation throws.
struct TDemuxDelete {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct TIDecDelete {
  void operator()(WebPIDecoder* d) const { WebPIDelete(d); }
};

[[noreturn]] void Fail(const std::string& why) {
  throw Exception("WebP picture: " + why);
}

// Yields upright when the file has no EXIF chunk. The bytes belong to the demuxed file, so the
// iterator is released only after they are parsed.
int ExifChunkOrientation(WebPDemuxer* demux) {
  WebPChunkIterator chunk;
  if (!WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) return kOrientationUpright;
  const uint8_t* bytes = chunk.chunk.bytes;
  size_t size = chunk.chunk.size;
  // Some writers keep the JPEG segment's "Exif\0\0" before the TIFF structure.
  if (size >= 6 && std::memcmp(bytes, "Exif\0\0", 6) == 0) bytes += 6, size -= 6;
  const int orientation = TiffOrientation(bytes, size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return orientation;
}

}  // namespace

void DecodeWebp(const uint8_t* data, size_t size, int64_t maxPixels, TFastDIB& image, int& orientation,
                const TDecodeControl& cancel) {
  // Set before anything can throw, so a failed decode reports upright; the real value is read
  // last.
  orientation = kOrientationUpright;
  if (!data || size == 0) Fail("empty");
  const WebPData whole{data, size};
  // Only a complete file is taken: WebPDemux refuses one that ends early.
  const std::unique_ptr<WebPDemuxer, TDemuxDelete> demux(WebPDemux(&whole));
  if (!demux) Fail("not a complete WebP file");
  const uint32_t canvasWidth = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const uint32_t canvasHeight = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  if (canvasWidth == 0 || canvasHeight == 0 || int64_t{canvasWidth} * canvasHeight > maxPixels)
    Fail("canvas of " + std::to_string(canvasWidth) + " x " + std::to_string(canvasHeight) + " pixels refused");

  WebPIterator frame;
  if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) Fail("no frame");
  // The copy stays usable after the release because its fragment points into data, not into the
  // iterator.
  const WebPIterator first = frame;
  WebPDemuxReleaseIterator(&frame);
  if (first.width <= 0 || first.height <= 0 || first.x_offset < 0 || first.y_offset < 0 ||
      int64_t{first.x_offset} + first.width > canvasWidth || int64_t{first.y_offset} + first.height > canvasHeight)
    Fail("frame outside its canvas");

  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) Fail("library version mismatch");
  if (WebPGetFeatures(first.fragment.bytes, first.fragment.size, &config.input) != VP8_STATUS_OK)
    Fail("frame not readable");
  // The output window below is sized from the container's figures, so the bitstream must agree
  // with them.
  if (config.input.width != first.width || config.input.height != first.height) Fail("frame of another size");

  // The canvas starts transparent, that is black; the first frame is decoded straight into it.
  image.Allocate(static_cast<int32_t>(canvasWidth), -static_cast<int32_t>(canvasHeight), 32);
  const size_t stride = static_cast<size_t>(image.Stride());
  uint8_t* origin = image.Bits() + static_cast<size_t>(first.y_offset) * stride + size_t(first.x_offset) * 4;
  config.output.colorspace = MODE_BGRA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = origin;
  config.output.u.RGBA.stride = static_cast<int>(stride);
  // The last row counts only its own pixels, as a full stride could run past the bitmap. For a 50
  // x 20 frame at (10, 2) on a canvas 100 wide, stride 400, origin is 840 bytes in and the size is
  // 19 * 400 + 200 = 7800.
  config.output.u.RGBA.size = (static_cast<size_t>(first.height) - 1) * stride + size_t(first.width) * 4;

  {
    const std::unique_ptr<WebPIDecoder, TIDecDelete> decoder(WebPIDecode(nullptr, 0, &config));
    if (!decoder) Fail("decoder not made");
    const uint8_t* in = first.fragment.bytes;
    size_t left = first.fragment.size;
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    // Suspended means libwebp wants more input: 150000 bytes go in as 65536, 65536 and 18928.
    // Still suspended after the last piece, the data was too short.
    while (left > 0 && status == VP8_STATUS_SUSPENDED) {
      ThrowIfCancelled(cancel);
      const size_t n = std::min(left, kChunkBytes);
      status = WebPIAppend(decoder.get(), in, n);
      in += n;
      left -= n;
    }
    if (status != VP8_STATUS_OK) Fail(status == VP8_STATUS_SUSPENDED ? "data ends early" : "data not decodable");
  }
  WebPFreeDecBuffer(&config.output);

  for (int32_t y = 0; y < first.height; ++y) {
    if ((y & 63) == 0) ThrowIfCancelled(cancel);
    uint8_t* p = origin + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < first.width; ++x, p += 4) {
      // Alpha must be used before it is cleared: 200 at alpha 128 becomes 100.
      if (first.has_alpha) {
        p[0] = OverBlack8(p[0], p[3]);
        p[1] = OverBlack8(p[1], p[3]);
        p[2] = OverBlack8(p[2], p[3]);
      }
      p[3] = 0;
    }
  }
  orientation = ExifChunkOrientation(demux.get());
}

}  // namespace corvelle
