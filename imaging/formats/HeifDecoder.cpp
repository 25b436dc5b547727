#include "imaging/formats/HeifDecoder.h"

#include <libheif/heif.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>

#include "base/Exceptions.h"
#include "imaging/formats/HevcSize.h"
#include "imaging/formats/Rgba8.h"

namespace corvelle {
namespace {

[[noreturn]] void Fail(const std::string& why) {
  throw Exception("HEIF picture: " + why);
}

void Check(const heif_error& error) {
  if (error.code != heif_error_Ok) Fail(error.message ? error.message : "not readable");
}

struct TContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct THandleRelease {
  void operator()(const heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct TImageRelease {
  void operator()(const heif_image* i) const { heif_image_release(i); }
};
struct TOptionsFree {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

bool HasAnyBrand(const uint8_t* data, int len, std::initializer_list<const char*> brands) {
  for (const char* brand : brands)
    if (heif_has_compatible_brand(data, len, brand) == 1) return true;
  return false;
}

// The brands of the file type box say which coding the file's pictures use: a file named
// for one family that holds the other is refused rather than guessed.
void CheckFamily(const uint8_t* data, size_t size, THeifFamily family) {
  const int len = static_cast<int>(std::min<size_t>(size, 1 << 20));
  const bool avif = HasAnyBrand(data, len, {"avif", "avis"});
  const bool heic = HasAnyBrand(data, len, {"heic", "heix", "heim", "heis", "hevc", "hevx"});
  if (family == THeifFamily::Avif ? !avif : (!heic || avif)) Fail("not the format its name promises");
  if (family == THeifFamily::Heic && !HeicSupported()) Fail("HEVC decoding not built in");
}

}  // namespace

bool HeicSupported() {
  return CORVELLE_HEVC != 0;
}

void DecodeHeif(const uint8_t* data, size_t size, THeifFamily family, int64_t maxPixels, TFastDIB& image,
                const TDecodeControl& cancel) {
  if (!data || size < 12) Fail("too short");
  CheckFamily(data, size, family);
  const std::unique_ptr<heif_context, TContextFree> context(heif_context_alloc());
  if (!context) Fail("no context");
  // The tiles of a grid picture (a phone's HEIC is 48 tiles of 512 x 512) are decoded two at
  // a time; with each decoder's own threads (one for libde265, two for dav1d in the Windows
  // build) that is at most four, and all of them are joined before the decode returns.
  heif_context_set_max_decoding_threads(context.get(), 2);
  Check(heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr));

  heif_image_handle* rawHandle = nullptr;
  Check(heif_context_get_primary_image_handle(context.get(), &rawHandle));
  const std::unique_ptr<const heif_image_handle, THandleRelease> handle(rawHandle);
  // Both the coded size and the size once cropped and turned are held to the budget.
  const int64_t width = heif_image_handle_get_width(handle.get());
  const int64_t height = heif_image_handle_get_height(handle.get());
  const int64_t codedWidth = heif_image_handle_get_ispe_width(handle.get());
  const int64_t codedHeight = heif_image_handle_get_ispe_height(handle.get());
  if (width <= 0 || height <= 0 || width * height > maxPixels || codedWidth * codedHeight > maxPixels)
    Fail("size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels refused");
  // So are the pictures the HEVC streams declare, at which libde265 allocates (each tile of a
  // grid, the alpha plane); an AV1 stream's own size is held to the budget by dav1d's limit.
  const int64_t coded = LargestHevcPicture(data, size);
  if (coded < 0) Fail("HEVC parameters not readable");
  if (coded > maxPixels) Fail("HEVC stream of " + std::to_string(coded) + " pixels refused");
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(handle.get()) != 0;
  const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
  const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                  : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);

  ThrowIfCancelled(cancel);
  const std::unique_ptr<heif_decoding_options, TOptionsFree> options(heif_decoding_options_alloc());
  if (!options) Fail("no options");
  options->ignore_transformations = 0;
  options->convert_hdr_to_8bit = 0;
  heif_image* rawImage = nullptr;
  Check(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, options.get()));
  const std::unique_ptr<const heif_image, TImageRelease> decoded(rawImage);
  ThrowIfCancelled(cancel);

  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
  const int w = heif_image_get_width(decoded.get(), heif_channel_interleaved);
  const int h = heif_image_get_height(decoded.get(), heif_channel_interleaved);
  const int bits = heif_image_get_bits_per_pixel_range(decoded.get(), heif_channel_interleaved);
  if (!plane || w <= 0 || h <= 0 || stride <= 0 || int64_t{w} * h > maxPixels) Fail("no picture decoded");
  if (deep ? (bits <= 8 || bits > 16) : bits != 8) Fail("unexpected sample depth");
  const int channels = alpha ? 4 : 3;

  image.Allocate(w, -h, 32);
  for (int y = 0; y < h; ++y) {
    if ((y & 63) == 0) ThrowIfCancelled(cancel);
    const uint8_t* s = plane + static_cast<size_t>(y) * static_cast<size_t>(stride);
    uint8_t* d = image.Bits() + static_cast<size_t>(y) * static_cast<size_t>(image.Stride());
    for (int x = 0; x < w; ++x, d += 4) {
      uint32_t rgba[4] = {0, 0, 0, 0};
      for (int c = 0; c < channels; ++c)
        rgba[c] = deep ? uint32_t(s[2 * (x * channels + c)]) | uint32_t(s[2 * (x * channels + c) + 1]) << 8
                       : s[x * channels + c];
      for (int c = 0; c < 3; ++c) {
        uint8_t v;
        if (alpha && !premultiplied)
          v = deep ? OverBlackTo8(rgba[c], rgba[3], bits) : OverBlack8(rgba[c], rgba[3]);
        else
          v = deep ? ReduceTo8(rgba[c], bits) : static_cast<uint8_t>(rgba[c]);
        d[2 - c] = v;  // red, green, blue to blue, green, red
      }
      d[3] = 0;
    }
  }
}

}  // namespace corvelle

namespace corvelle {

std::vector<uint8_t> HeifExifTiff(const uint8_t* data, size_t size) {
  if (!data || size < 12 ||
      !HasAnyBrand(data, static_cast<int>(std::min<size_t>(size, 1 << 20)),
                   {"avif", "avis", "heic", "heix", "heim", "heis", "mif1", "msf1"}))
    return {};
  const std::unique_ptr<heif_context, TContextFree> context(heif_context_alloc());
  if (!context || heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr).code != heif_error_Ok)
    return {};
  heif_image_handle* rawHandle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return {};
  const std::unique_ptr<const heif_image_handle, THandleRelease> handle(rawHandle);
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &id, 1) < 1) return {};
  // The block lies inside the file: it can be no larger.
  const size_t blockSize = heif_image_handle_get_metadata_size(handle.get(), id);
  if (blockSize < 4 || blockSize > size) return {};
  std::vector<uint8_t> block(blockSize);
  if (heif_image_handle_get_metadata(handle.get(), id, block.data()).code != heif_error_Ok) return {};
  // It starts with the big-endian distance from its fifth byte to the TIFF header.
  const size_t skip = size_t{block[0]} << 24 | size_t{block[1]} << 16 | size_t{block[2]} << 8 | block[3];
  if (skip > blockSize - 4) return {};
  return std::vector<uint8_t>(block.begin() + 4 + static_cast<ptrdiff_t>(skip), block.end());
}

}  // namespace corvelle
