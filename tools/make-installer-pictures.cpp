// Makes the side picture of the installer's welcome and finish pages from three built-in
// photographs (the honey bee, the citrus fruits and the bridge, each public domain in its
// original publication), stacked with thin white gaps, at the size of the page's picture at
// 96, 120, 144 and 192 DPI.
//
//   corvelle-make-installer-pictures <output folder>
//
// Writes welcome-96.bmp, welcome-120.bmp, welcome-144.bmp and welcome-192.bmp: 24-bit BMPs,
// bottom-up, no resolution or colour-space fields. Every step is integer arithmetic on the
// decoded photographs, so the same photographs give the same files byte for byte.
#include <algorithm>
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

// The size of the picture control of the pages (109 x 193 dialog units) at each DPI, as the
// dialog font's base units make it.
struct TSize {
  int32_t Dpi, Width, Height;
};
constexpr TSize kSizes[] = {{96, 164, 314}, {120, 191, 386}, {144, 245, 458}, {192, 327, 603}};

// The photographs from top to bottom, and where each band is cut from its photograph: the
// share of the height left out above the band, in percent of what the band leaves out.
struct TBand {
  int32_t Photograph, TopPercent;
};
constexpr TBand kBands[] = {{3, 0}, {18, 50}, {7, 60}};
constexpr int32_t kBandCount = sizeof kBands / sizeof kBands[0];

struct TRgb {
  uint8_t R = 255, G = 255, B = 255;
};

struct TImage {
  int32_t Width = 0, Height = 0;
  std::vector<TRgb> Pixels;  // row 0 at the top
  TRgb& At(int32_t x, int32_t y) { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// The part of source pixel i (of n) that target pixel j (of m) covers, both laid on a grid of
// n * m units: source pixels are m units wide, target pixels n.
int64_t Overlap(int32_t i, int32_t j, int32_t n, int32_t m) {
  const int64_t a = std::max<int64_t>(int64_t{i} * m, int64_t{j} * n);
  const int64_t b = std::min<int64_t>(int64_t{i + 1} * m, int64_t{j + 1} * n);
  return b > a ? b - a : 0;
}

// Area averaging of the photograph's rectangle (left, top, width x height) into the band of
// `image` that starts at row `row` and is `rows` high.
void DrawBand(const TFastDIB& photo, int32_t left, int32_t top, int32_t width, int32_t height, TImage& image,
              int32_t row, int32_t rows) {
  const int32_t w = image.Width;
  for (int32_t ty = 0; ty < rows; ++ty) {
    const int32_t y0 = static_cast<int32_t>(int64_t{ty} * height / rows);
    const int32_t y1 = static_cast<int32_t>((int64_t{ty + 1} * height + rows - 1) / rows);
    for (int32_t tx = 0; tx < w; ++tx) {
      const int32_t x0 = static_cast<int32_t>(int64_t{tx} * width / w);
      const int32_t x1 = static_cast<int32_t>((int64_t{tx + 1} * width + w - 1) / w);
      uint64_t all = 0, r = 0, g = 0, b = 0;
      for (int32_t sy = y0; sy < y1; ++sy) {
        const int64_t wy = Overlap(sy, ty, height, rows);
        // Storage is bottom-up: the picture's top row is the last storage row.
        const uint8_t* source = photo.Row(photo.AbsHeight() - 1 - (top + sy));
        for (int32_t sx = x0; sx < x1; ++sx) {
          const auto weight = static_cast<uint64_t>(wy * Overlap(sx, tx, width, w));
          const uint8_t* p = source + static_cast<size_t>(left + sx) * 3;
          all += weight;
          b += weight * p[0];
          g += weight * p[1];
          r += weight * p[2];
        }
      }
      image.At(tx, row + ty) = {static_cast<uint8_t>((r + all / 2) / all), static_cast<uint8_t>((g + all / 2) / all),
                                static_cast<uint8_t>((b + all / 2) / all)};
    }
  }
}

TImage MakePicture(const std::vector<TFastDIB>& photos, const TSize& size) {
  TImage image{size.Width, size.Height, std::vector<TRgb>(static_cast<size_t>(size.Width) * size.Height)};
  // Two pixels of white between the bands at 96 DPI, scaled.
  const int32_t gap = (2 * size.Dpi + 48) / 96;
  const int32_t bandsHeight = size.Height - gap * (kBandCount - 1);
  for (int32_t i = 0; i < kBandCount; ++i) {
    const int32_t first = bandsHeight * i / kBandCount, last = bandsHeight * (i + 1) / kBandCount;
    const int32_t rows = last - first;
    const TFastDIB& photo = photos[static_cast<size_t>(i)];
    // The photograph's whole width, and as many of its rows as keep the band's proportions.
    const int32_t width = photo.Width();
    const int32_t height = static_cast<int32_t>((int64_t{width} * rows + size.Width / 2) / size.Width);
    if (height > photo.AbsHeight()) throw std::runtime_error("a band is taller than its photograph");
    const int32_t top = (photo.AbsHeight() - height) * kBands[i].TopPercent / 100;
    DrawBand(photo, 0, top, width, height, image, first + gap * i, rows);
  }
  return image;
}

// BITMAPFILEHEADER, BITMAPINFOHEADER, rows bottom-up as blue, green, red, each padded to 32 bits.
std::vector<uint8_t> EncodeBmp(const TImage& image) {
  const auto stride = static_cast<uint32_t>((image.Width * 3 + 3) / 4 * 4);
  const uint32_t bits = stride * static_cast<uint32_t>(image.Height);
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, 14 + 40 + bits);
  Put32(out, 0);
  Put32(out, 14 + 40);
  PutInfoHeader(out, image.Width, image.Height, 24, bits);
  for (int32_t y = image.Height - 1; y >= 0; --y) {
    const size_t start = out.size();
    for (int32_t x = 0; x < image.Width; ++x) {
      const TRgb& p = image.Pixels[static_cast<size_t>(y) * image.Width + x];
      out.insert(out.end(), {p.B, p.G, p.R});
    }
    out.resize(start + stride, 0);
  }
  return out;
}

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
  using namespace corvelle;
  if (argc != 2) {
    std::fprintf(stderr, "usage: corvelle-make-installer-pictures <output folder>\n");
    return 2;
  }
  try {
    std::vector<TFastDIB> photos(kBandCount);
    for (int32_t i = 0; i < kBandCount; ++i)
      LoadResourceImage("#" + std::to_string(PictureBaseId + kBands[i].Photograph), photos[static_cast<size_t>(i)]);
    for (const TSize& size : kSizes) {
      const std::vector<uint8_t> bmp = EncodeBmp(MakePicture(photos, size));
      const std::string path = std::string(argv[1]) + "/welcome-" + std::to_string(size.Dpi) + ".bmp";
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
      if (!out.flush()) throw std::runtime_error("cannot write " + path);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvelle-make-installer-pictures: %s\n", e.what());
    return 1;
  }
  return 0;
}
