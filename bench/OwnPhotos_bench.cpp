// A user's photograph from its file's bytes to the screen: decode at the DCT scale that
// still covers the screen, turn upright by EXIF, fill and crop; a phone's 12 and 48 megapixels.
// The 48-megapixel row at full scale shows what the DCT scaling saves. HEIC, AVIF and WebP
// rows: 12-megapixel files that the build makes from a catalogue picture (bench/CMakeLists.txt),
// decoded in full (none of these formats has a cheaper smaller decode) and filled.
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "bench/BenchTable.h"
#include "bench/Operations.h"
#include "imaging/BandPool.h"
#include "imaging/FillPicture.h"
#include "imaging/PictureLoader.h"
#include "imaging/UserPicture.h"
#include "imaging/formats/ExifOrientation.h"
#include "imaging/formats/JpegDecoder.h"

namespace corvelle::bench {
namespace {

// A width x height camera-like JPEG (quality 90, 4:2:0) of a catalogue picture stretched to
// that size, with an EXIF block that turns it by 180 degrees (taken upside down, so the
// orientation pass has its full work and the sides stay as they are); made once per size.
const std::vector<uint8_t>& Photo(int32_t width, int32_t height) {
  static std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> made;
  std::vector<uint8_t>& out = made[{width, height}];
  if (!out.empty()) return out;

  TJpegFriend decoder;
  TFastDIB decodeBuffer, big;
  big.Allocate(width, height, 32);
  LoadPicture(5, big, decoder, decodeBuffer);

  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  const uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01,
                          3,   0,   1,   0,   0, 0, 3,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,    0};
  jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
  std::vector<uint8_t> line(static_cast<size_t>(width) * 3);
  while (info.next_scanline < info.image_height) {
    const uint8_t* row = big.Row(height - 1 - static_cast<int32_t>(info.next_scanline));
    for (int32_t x = 0; x < width; ++x) {
      line[3 * x] = row[4 * x + 2];
      line[3 * x + 1] = row[4 * x + 1];
      line[3 * x + 2] = row[4 * x];
    }
    JSAMPROW rows[1] = {line.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  out.assign(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

void AddOwnPhoto(const TScreen& screen, const char* label, int32_t width, int32_t height, bool fullScale) {
  AddRow(
      "Own photos", label, screen,
      [=](benchmark::State& state) {
        const std::vector<uint8_t>& file = Photo(width, height);
        TJpegFriend decoder;
        TFastDIB decodeBuffer, dest;
        dest.Allocate(screen.Width, screen.Height, 32);
        for (auto _ : state) {
          if (!fullScale) {
            LoadUserPicture(file.data(), file.size(), TPictureKind::Jpeg, dest, decoder, decodeBuffer);
          } else {
            decoder.LoadFromMemory(file.data(), file.size());
            decodeBuffer.LoadFromBitmapHandle(decoder.Bitmap());
            FillPicture(decodeBuffer, JpegExifOrientation(file.data(), file.size()), dest);
          }
          benchmark::DoNotOptimize(dest.Bits());
        }
      },
      nullptr);
}

void AddOwnPhotoFile(const TScreen& screen, const char* label, const char* file, TPictureKind kind) {
  AddRow(
      "Own photos", label, screen,
      [=](benchmark::State& state) {
        std::ifstream in(std::string(CORVELLE_BENCH_PHOTOS_DIR) + "/" + file, std::ios::binary);
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (data.empty()) {
          state.SkipWithError("file missing");
          return;
        }
        TJpegFriend decoder;
        TFastDIB decodeBuffer, dest;
        dest.Allocate(screen.Width, screen.Height, 32);
        for (auto _ : state) {
          LoadUserPicture(data.data(), data.size(), kind, dest, decoder, decodeBuffer);
          benchmark::DoNotOptimize(dest.Bits());
        }
      },
      nullptr);
}

// The fill alone (orient, crop and stretch) of a 12 MP JPEG decoded as the show decodes it,
// on the calling thread, or in the bands of a pool of `threads` as the picture worker fills.
void AddFill(const TScreen& screen, int threads) {
  const std::string label = threads == 0 ? "12 MP JPEG: orient + fill only"
                                         : "12 MP JPEG: orient + fill only, " + std::to_string(threads) + " threads";
  AddRow(
      "Own photos", label, screen,
      [=](benchmark::State& state) {
        const std::vector<uint8_t>& file = Photo(4000, 3000);
        TJpegFriend decoder;
        TFastDIB decodeBuffer, dest;
        dest.Allocate(screen.Width, screen.Height, 32);
        const int orientation = JpegExifOrientation(file.data(), file.size());
        decoder.LoadFromMemory(file.data(), file.size());
        decoder.SetScaleDenominator(
            ChooseDctScale(decoder.Width(), decoder.Height(), orientation, screen.Width, screen.Height));
        decodeBuffer.LoadFromBitmapHandle(decoder.Bitmap());
        std::unique_ptr<TBandPool> pool;
        if (threads > 0) pool = std::make_unique<TBandPool>(threads);
        for (auto _ : state) {
          FillPicture(decodeBuffer, orientation, dest, pool.get());
          benchmark::DoNotOptimize(dest.Bits());
        }
      },
      nullptr);
}

}  // namespace

void AddOwnPhotos() {
  for (const TScreen& screen : kScreens) {
    AddOwnPhoto(screen, "12 MP JPEG: decode + orient + fill", 4000, 3000, false);
    AddFill(screen, 0);
    AddFill(screen, 8);
    AddOwnPhoto(screen, "48 MP JPEG: decode + orient + fill", 8000, 6000, false);
    AddOwnPhoto(screen, "48 MP JPEG at full scale, for comparison", 8000, 6000, true);
    AddOwnPhotoFile(screen, "12 MP HEIC: decode + fill", "photo-12mp.heic", TPictureKind::Heic);
    AddOwnPhotoFile(screen, "12 MP AVIF: decode + fill", "photo-12mp.avif", TPictureKind::Avif);
    AddOwnPhotoFile(screen, "12 MP WebP: decode + fill", "photo-12mp.webp", TPictureKind::Webp);
  }
}

}  // namespace corvelle::bench
