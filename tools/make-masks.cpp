// Draws the six grey-level masks of the mask transition and writes them as baseline greyscale
// JPEGs: brush, cwipe, chekdoor, plasma, squaret and swirl2.
//
//   corvelle-make-masks <output directory>
//
// The dissolve copies a pixel in once the threshold passes its grey level, so each mask is a
// map of arrival times: low levels change first. Every mask is stretched to use most of the
// grey scale, so that a dissolve along it sweeps the whole frame. All noise comes from a
// hash of the lattice point and a fixed seed, so the output is the same on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace corvelle {
namespace {

constexpr double kPi = std::numbers::pi;

struct TGrey {
  int Width = 0;
  int Height = 0;
  std::vector<double> Pixels;  // row 0 is the top line on screen, values 0 (black) to 1 (white)

  TGrey(int width, int height) : Width(width), Height(height), Pixels(static_cast<size_t>(width) * height) {}
  double& At(int x, int y) { return Pixels[static_cast<size_t>(y) * Width + x]; }
  double At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// Lattice noise: a 32-bit integer hash gives every lattice point a value in [0, 1).
uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
  h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
  h ^= static_cast<uint32_t>(y) * 0xC2B2AE35u;
  h = (h ^ (h >> 13)) * 0x27D4EB2Fu;
  return h ^ (h >> 16);
}

double Lattice(int32_t x, int32_t y, uint32_t seed) {
  return (Hash(x, y, seed) >> 8) / 16777216.0;
}

double Smooth(double t) {
  return t * t * (3 - 2 * t);
}

// Value noise, smoothly interpolated between lattice points, in [0, 1).
double ValueNoise(double x, double y, uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const auto ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
  const double tx = Smooth(x - fx), ty = Smooth(y - fy);
  const double a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
  const double c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// Fractal sum of octaves, in [0, 1).
double Fbm(double x, double y, int octaves, uint32_t seed) {
  double sum = 0, amplitude = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * ValueNoise(x, y, seed + 101u * i);
    total += amplitude;
    amplitude *= 0.5;
    x *= 2.03;
    y *= 2.03;
  }
  return sum / total;
}

// Separable Gaussian blur with clamped edges; it keeps hard steps from ringing in the JPEG.
void Blur(TGrey& image, double sigma) {
  const int radius = static_cast<int>(std::ceil(sigma * 3));
  std::vector<double> kernel(2 * radius + 1);
  double total = 0;
  for (int i = -radius; i <= radius; ++i) total += kernel[i + radius] = std::exp(-i * i / (2 * sigma * sigma));
  for (double& k : kernel) k /= total;

  TGrey temp(image.Width, image.Height);
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      double s = 0;
      for (int i = -radius; i <= radius; ++i)
        s += kernel[i + radius] * image.At(std::clamp(x + i, 0, image.Width - 1), y);
      temp.At(x, y) = s;
    }
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      double s = 0;
      for (int i = -radius; i <= radius; ++i)
        s += kernel[i + radius] * temp.At(x, std::clamp(y + i, 0, image.Height - 1));
      image.At(x, y) = s;
    }
}

double Percentile(const TGrey& image, double p) {
  std::vector<double> sorted = image.Pixels;
  std::sort(sorted.begin(), sorted.end());
  return sorted[static_cast<size_t>(std::lround(p * (sorted.size() - 1)))];
}

// Maps the 1st to 99th percentile linearly onto 0.02..0.98: monotonic, so the order in which
// the mask reveals the frame is kept, while the dissolve gets the whole threshold range.
void Stretch(TGrey& image) {
  const double lo = Percentile(image, 0.01), hi = Percentile(image, 0.99);
  for (double& v : image.Pixels) v = std::clamp(0.02 + 0.96 * (v - lo) / (hi - lo), 0.0, 1.0);
}

// Replaces every value by its rank: the same picture with a flat histogram, so that the
// dissolve front moves at an even pace.
void Equalise(TGrey& image) {
  std::vector<size_t> order(image.Pixels.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return image.Pixels[a] < image.Pixels[b]; });
  for (size_t rank = 0; rank < order.size(); ++rank)
    image.Pixels[order[rank]] = 0.01 + 0.98 * static_cast<double>(rank) / static_cast<double>(order.size() - 1);
}

// Six slanting bands, dark at the left to light at the right. Each band edge wanders along
// the stroke and is frayed by bristle streaks that run with the stroke.
TGrey Brush() {
  TGrey image(256, 256);
  constexpr int kBands = 6;
  const double bandWidth = 256.0 / kBands;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      const double u = x + 0.3 * (y - 128);  // across the strokes
      const double v = y - 0.3 * (x - 128);  // along the strokes
      const double wander = 14 * (Fbm(v / 40.0, u / 300.0, 3, 11) - 0.5);
      const double bristles = 12 * (Fbm(u / 2.5, v / 45.0, 2, 23) - 0.5);
      const int band = std::clamp(static_cast<int>(std::floor((u + wander + bristles) / bandWidth)), 0, kBands - 1);
      const double streak = 0.06 * (Fbm(u / 1.8, v / 30.0, 2, 37) - 0.5);
      image.At(x, y) = 0.04 + 0.92 * band / (kBands - 1) + streak;
    }
  Blur(image, 0.7);
  Stretch(image);
  return image;
}

// Small interlocking blocks, rows offset by half a block like bricks, each block raised or
// lowered a little, over a diagonal ramp from the top left (dark) to the bottom right.
TGrey CWipe() {
  TGrey image(74, 73);
  constexpr int kBlock = 6;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      const double ramp =
          (static_cast<double>(x) / (image.Width - 1) + static_cast<double>(y) / (image.Height - 1)) / 2;
      const int row = y / kBlock;
      const int column = (x + (row % 2) * kBlock / 2) / kBlock;
      const double block = ((row + column) % 2 ? 0.09 : -0.09) + 0.08 * (Lattice(column, row, 41) - 0.5);
      image.At(x, y) = ramp + block;
    }
  Blur(image, 1.2);
  Equalise(image);
  return image;
}

// Nine concentric rings around the centre. Within each ring the grey runs once around it,
// from black to white; each ring turns the other way from its neighbours.
TGrey ChekDoor() {
  TGrey image(184, 184);
  const double cx = (image.Width - 1) / 2.0, cy = (image.Height - 1) / 2.0;
  const double ringWidth = std::hypot(cx, cy) / 9;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      const double dx = x - cx, dy = cy - y;
      const int ring = static_cast<int>(std::hypot(dx, dy) / ringWidth);
      double turn = (std::atan2(dy, dx) + kPi) / (2 * kPi);  // 0..1 once around
      if (ring % 2) turn = 1 - turn;
      image.At(x, y) = 0.01 + 0.98 * turn;
    }
  Blur(image, 0.6);
  return image;
}

// Soft clouds: a few octaves of value noise with a flat histogram.
TGrey Plasma() {
  TGrey image(64, 64);
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) image.At(x, y) = Fbm(x / 16.0, y / 16.0, 4, 53);
  Blur(image, 0.8);
  Equalise(image);
  return image;
}

// A four-armed spiral, white at the centre, fading to black towards the edges of the square.
TGrey SquareT() {
  TGrey image(128, 128);
  const double c = (image.Width - 1) / 2.0;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      const double dx = (x - c) / (c + 0.5), dy = (c - y) / (c + 0.5);
      const double square = std::max(std::abs(dx), std::abs(dy));  // 1 on the edges of the square
      const double round = std::hypot(dx, dy);
      const double radius = 0.65 * square + 0.35 * round / std::sqrt(2.0);
      const double arms = 0.5 + 0.5 * std::cos(4 * std::atan2(dy, dx) - 2 * kPi * 1.5 * radius);
      image.At(x, y) = (1 - radius * radius) * (0.6 + 0.4 * arms);
    }
  Blur(image, 0.6);
  Stretch(image);
  return image;
}

// An oval whirlpool: two arms that wind ever tighter towards a black centre, growing lighter
// outwards; the oval follows the shape of the picture.
TGrey Swirl2() {
  TGrey image(666, 523);
  const double cx = (image.Width - 1) / 2.0, cy = (image.Height - 1) / 2.0;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      const double dx = (x - cx) / cx, dy = (cy - y) / cy;
      const double radius = std::min(std::hypot(dx, dy) / std::sqrt(2.0), 1.0);
      const double arms = 0.5 + 0.5 * std::cos(2 * std::atan2(dy, dx) + 9 * std::log(radius + 0.04));
      image.At(x, y) = std::sqrt(radius) * (0.55 + 0.45 * arms);
    }
  Blur(image, 1.0);
  Stretch(image);
  return image;
}

bool WriteJpeg(const TGrey& image, const std::string& path, const std::string& comment) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::perror(path.c_str());
    return false;
  }
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);  // a library error ends the program with its message
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = static_cast<JDIMENSION>(image.Width);
  cinfo.image_height = static_cast<JDIMENSION>(image.Height);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);  // TRUE: baseline quantisation tables
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                    static_cast<unsigned>(comment.size()));
  std::vector<JSAMPLE> line(static_cast<size_t>(image.Width));
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < image.Width; ++x)
      line[x] = static_cast<JSAMPLE>(std::clamp(std::lround(image.At(x, y) * 255), 0L, 255L));
    JSAMPROW row = line.data();
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  const bool ok = std::fflush(file) == 0 && !std::ferror(file);
  if (std::fclose(file) != 0 || !ok) {
    std::fprintf(stderr, "%s: write failed\n", path.c_str());
    return false;
  }
  std::printf("%s: %d x %d, 5th..95th percentile %.0f..%.0f\n", path.c_str(), image.Width, image.Height,
              Percentile(image, 0.05) * 255, Percentile(image, 0.95) * 255);
  return true;
}

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
  using namespace corvelle;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  struct TMask {
    const char* Name;
    TGrey (*Draw)();
  };
  const TMask masks[] = {{"brush", Brush},   {"cwipe", CWipe},     {"chekdoor", ChekDoor},
                         {"plasma", Plasma}, {"squaret", SquareT}, {"swirl2", Swirl2}};
  bool ok = true;
  for (const TMask& mask : masks)
    ok = WriteJpeg(mask.Draw(), dir + "/" + mask.Name + ".jpg",
                   std::string("Corvelle mask \"") + mask.Name + "\", generated by corvelle-make-masks") &&
         ok;
  return ok ? 0 : 1;
}
