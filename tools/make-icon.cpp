// Makes the program's icon from built-in photograph 18 (citrus fruits, public domain): the big
// orange slice on the left, cut out round, at every size Windows asks an icon for.
//
//   corvelle-make-icon <output .ico>
//
// Sizes 16, 20, 24, 32, 40, 48 and 64 are 32-bit BMP images with an alpha channel (100 %,
// 125 %, 150 % and 200 % of the small and large icons); 256 is a PNG, as Explorer expects for
// its largest views. Every step is integer arithmetic on the decoded photograph, and the PNG
// carries no time stamp, so the same photograph gives the same file byte for byte.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/FastDIB.h"
#include "imaging/PictureLoader.h"
#include "tools/BitmapBytes.h"

namespace corvelle {
namespace {

constexpr int32_t kPhotograph = 18;
// The square around the slice, in the photograph's pixels from its top left corner, and the
// circle inside it that keeps the rind but none of the white background.
constexpr int32_t kCropLeft = 107, kCropTop = 226, kCropSize = 360;
constexpr int32_t kCircleRadius = 178;
constexpr int32_t kSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
constexpr int32_t kPngFrom = 256;

struct TRgba {
  uint8_t R = 0, G = 0, B = 0, A = 0;
};

// An image of Size x Size straight-alpha pixels, row 0 at the top.
struct TIconImage {
  int32_t Size = 0;
  std::vector<TRgba> Pixels;
};

// The crop as colour, top row first, with a mask of the pixels whose centre lies inside the
// circle.
struct TCrop {
  std::vector<TRgba> Pixels;  // A is 1 inside the circle, 0 outside
};

TCrop ReadCrop() {
  TFastDIB photo;
  LoadResourceImage("#" + std::to_string(PictureBaseId + kPhotograph), photo);
  TCrop crop;
  crop.Pixels.resize(static_cast<size_t>(kCropSize) * kCropSize);
  // Distances in half pixels, so that pixel centres are whole numbers.
  const int64_t r2 = int64_t{2 * kCircleRadius} * (2 * kCircleRadius);
  for (int32_t y = 0; y < kCropSize; ++y) {
    // Storage is bottom-up: the picture's top row is the last storage row.
    const uint8_t* row = photo.Row(photo.AbsHeight() - 1 - (kCropTop + y));
    for (int32_t x = 0; x < kCropSize; ++x) {
      const uint8_t* p = row + static_cast<size_t>(kCropLeft + x) * 3;
      const int64_t dx = 2 * x + 1 - kCropSize, dy = 2 * y + 1 - kCropSize;
      crop.Pixels[static_cast<size_t>(y) * kCropSize + x] = {p[2], p[1], p[0],
                                                             dx * dx + dy * dy <= r2 ? uint8_t{1} : uint8_t{0}};
    }
  }
  return crop;
}

// The part of source pixel i (of kCropSize) that target pixel j (of n) covers, both laid on
// a grid of kCropSize * n units: source pixels are n units wide, target pixels kCropSize.
int64_t Overlap(int32_t i, int32_t j, int32_t n) {
  const int64_t a = std::max<int64_t>(int64_t{i} * n, int64_t{j} * kCropSize);
  const int64_t b = std::min<int64_t>(int64_t{i + 1} * n, int64_t{j + 1} * kCropSize);
  return b > a ? b - a : 0;
}

// Area averaging: every target pixel is the mean of the source area it covers. Alpha is the
// share of that area inside the circle; colour is the mean over that share only, so the
// background never bleeds into the edge.
TIconImage Scale(const TCrop& crop, int32_t n) {
  TIconImage image{n, std::vector<TRgba>(static_cast<size_t>(n) * n)};
  for (int32_t ty = 0; ty < n; ++ty) {
    const int32_t y0 = static_cast<int32_t>(int64_t{ty} * kCropSize / n);
    const int32_t y1 = static_cast<int32_t>((int64_t{ty + 1} * kCropSize + n - 1) / n);
    for (int32_t tx = 0; tx < n; ++tx) {
      const int32_t x0 = static_cast<int32_t>(int64_t{tx} * kCropSize / n);
      const int32_t x1 = static_cast<int32_t>((int64_t{tx + 1} * kCropSize + n - 1) / n);
      uint64_t all = 0, inside = 0, r = 0, g = 0, b = 0;
      for (int32_t sy = y0; sy < y1; ++sy) {
        const int64_t wy = Overlap(sy, ty, n);
        for (int32_t sx = x0; sx < x1; ++sx) {
          const auto w = static_cast<uint64_t>(wy * Overlap(sx, tx, n));
          const TRgba& s = crop.Pixels[static_cast<size_t>(sy) * kCropSize + sx];
          all += w;
          if (!s.A) continue;
          inside += w;
          r += w * s.R;
          g += w * s.G;
          b += w * s.B;
        }
      }
      TRgba& t = image.Pixels[static_cast<size_t>(ty) * n + tx];
      if (inside) {
        t.R = static_cast<uint8_t>((r + inside / 2) / inside);
        t.G = static_cast<uint8_t>((g + inside / 2) / inside);
        t.B = static_cast<uint8_t>((b + inside / 2) / inside);
      }
      t.A = static_cast<uint8_t>((inside * 255 + all / 2) / all);
    }
  }
  return image;
}

// An icon's BMP: a BITMAPINFOHEADER of twice the height, the colour rows bottom-up as blue,
// green, red, alpha, then the 1-bit mask (set where the icon is fully transparent), each mask
// row padded to 32 bits.
std::vector<uint8_t> EncodeBmp(const TIconImage& image) {
  const int32_t n = image.Size;
  const uint32_t maskStride = static_cast<uint32_t>((n + 31) / 32 * 4);
  std::vector<uint8_t> out;
  PutInfoHeader(out, n, 2 * n, 32, static_cast<uint32_t>(n * n * 4) + maskStride * static_cast<uint32_t>(n));
  for (int32_t y = n - 1; y >= 0; --y)
    for (int32_t x = 0; x < n; ++x) {
      const TRgba& p = image.Pixels[static_cast<size_t>(y) * n + x];
      out.insert(out.end(), {p.B, p.G, p.R, p.A});
    }
  for (int32_t y = n - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskStride, 0);
    for (int32_t x = 0; x < n; ++x)
      if (image.Pixels[static_cast<size_t>(y) * n + x].A == 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// 8-bit RGBA, no ancillary chunks.
std::vector<uint8_t> EncodePng(const TIconImage& image) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot encode the PNG image");
  }
  png_set_write_fn(png, &out, &AppendToVector, nullptr);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Size), static_cast<png_uint_32>(image.Size), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < image.Size; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(&image.Pixels[static_cast<size_t>(y) * image.Size]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// ICONDIR, one ICONDIRENTRY per image (a width or height of 256 is written as 0), the images.
std::vector<uint8_t> EncodeIco(const std::vector<TIconImage>& images) {
  std::vector<std::vector<uint8_t>> data;
  for (const TIconImage& image : images) data.push_back(image.Size >= kPngFrom ? EncodePng(image) : EncodeBmp(image));
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(images.size()));
  auto offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const auto side = static_cast<uint8_t>(images[i].Size >= 256 ? 0 : images[i].Size);
    out.insert(out.end(), {side, side, 0, 0});
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<uint32_t>(data[i].size()));
    Put32(out, offset);
    offset += static_cast<uint32_t>(data[i].size());
  }
  for (const auto& d : data) out.insert(out.end(), d.begin(), d.end());
  return out;
}

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
  using namespace corvelle;
  if (argc != 2) {
    std::fprintf(stderr, "usage: corvelle-make-icon <output .ico>\n");
    return 2;
  }
  try {
    const TCrop crop = ReadCrop();
    std::vector<TIconImage> images;
    for (int32_t n : kSizes) images.push_back(Scale(crop, n));
    const std::vector<uint8_t> ico = EncodeIco(images);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    out.close();
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvelle-make-icon: %s\n", e.what());
    return 1;
  }
  return 0;
}
