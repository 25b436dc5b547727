// The PNG decoder against files made here chunk by chunk, each showing one way a file can go
// wrong or be unusual, with the pixels it must give worked out by hand. Built into the native
// and the Windows tests, so that both builds of libpng are held to the same bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/formats/DecodeLimits.h"
#include "imaging/formats/PngDecoder.h"

namespace corvelle {
namespace {

using TBytes = std::vector<uint8_t>;

void Put32(TBytes& out, uint32_t v) {
  out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// A chunk with its length and check; `declared` replaces the length field when given.
TBytes Chunk(const char* type, const TBytes& data, int64_t declared = -1) {
  TBytes out;
  Put32(out, declared >= 0 ? static_cast<uint32_t>(declared) : static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
  return out;
}

enum TColour : uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

int Channels(TColour colour) {
  return colour == Rgb ? 3 : colour == GreyAlpha ? 2 : colour == Rgba ? 4 : 1;
}

struct TPngSpec {
  TPngSpec(uint32_t width, uint32_t height, int depth, TColour colour, bool interlaced, TBytes samples,
           std::vector<TBytes> chunksBefore = {})
      : Width(width),
        Height(height),
        Depth(depth),
        Colour(colour),
        Interlaced(interlaced),
        Samples(std::move(samples)),
        ChunksBefore(std::move(chunksBefore)) {}
  uint32_t Width = 0, Height = 0;
  int Depth = 8;  // 8 or 16
  TColour Colour = Rgb;
  bool Interlaced = false;
  TBytes Samples;                    // the pixels top-down, samples big-endian at Depth bits
  std::vector<TBytes> ChunksBefore;  // whole chunks between the header and the image data
  size_t TrailingZeros = 0;          // zero bytes deflated after the picture's, in the same stream
  size_t IdatBytes = 8192;           // image data per IDAT chunk
};

// The filtered rows (filter 0) of the picture, pass by pass when interlaced.
TBytes RawRows(const TPngSpec& s) {
  const size_t pixelBytes = static_cast<size_t>(Channels(s.Colour) * s.Depth / 8);
  TBytes raw;
  const auto row = [&](uint32_t y, uint32_t x0, uint32_t dx) {
    raw.push_back(0);
    for (uint32_t x = x0; x < s.Width; x += dx) {
      const uint8_t* p = &s.Samples[(size_t{y} * s.Width + x) * pixelBytes];
      raw.insert(raw.end(), p, p + pixelBytes);
    }
  };
  if (!s.Interlaced) {
    for (uint32_t y = 0; y < s.Height; ++y) row(y, 0, 1);
    return raw;
  }
  const uint32_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, dx[7] = {8, 8, 4, 4, 2, 2, 1};
  const uint32_t y0[7] = {0, 0, 4, 0, 2, 0, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
  for (int p = 0; p < 7; ++p) {
    if (x0[p] >= s.Width) continue;  // a pass without columns has no rows either
    for (uint32_t y = y0[p]; y < s.Height; y += dy[p]) row(y, x0[p], dx[p]);
  }
  return raw;
}

// The zlib stream of the rows (and of the zeros after them); *imageBytes is how much of it the
// rows take.
TBytes Deflate(const TBytes& raw, size_t trailingZeros, size_t* imageBytes) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_BEST_SPEED), Z_OK);
  TBytes out(raw.size() + 1024);
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
  *imageBytes = z.total_out;
  const TBytes zeros(1 << 20);
  TBytes piece(1 << 16);
  size_t left = trailingZeros;
  for (;;) {
    const size_t now = std::min(left, zeros.size());
    left -= now;
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(now);
    int result;
    do {
      z.next_out = piece.data();
      z.avail_out = static_cast<uInt>(piece.size());
      result = deflate(&z, left ? Z_NO_FLUSH : Z_FINISH);
      out.resize(z.total_out);
      std::memcpy(out.data() + out.size() - (piece.size() - z.avail_out), piece.data(), piece.size() - z.avail_out);
    } while (z.avail_out == 0 || (!left && result != Z_STREAM_END));
    if (!left) break;
  }
  deflateEnd(&z);
  return out;
}

// The file, and where the picture's own part of its image data ends.
struct TPngFile {
  TBytes Bytes;
  size_t ImageEnd = 0;
};

TPngFile MakePng(const TPngSpec& s) {
  TPngFile file;
  TBytes& out = file.Bytes;
  out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  TBytes header;
  Put32(header, s.Width);
  Put32(header, s.Height);
  header.insert(header.end(), {uint8_t(s.Depth), uint8_t(s.Colour), 0, 0, uint8_t(s.Interlaced ? 1 : 0)});
  const TBytes ihdr = Chunk("IHDR", header);
  out.insert(out.end(), ihdr.begin(), ihdr.end());
  for (const TBytes& c : s.ChunksBefore) out.insert(out.end(), c.begin(), c.end());
  size_t imageBytes = 0;
  const TBytes z = Deflate(RawRows(s), s.TrailingZeros, &imageBytes);
  for (size_t at = 0; at < z.size(); at += s.IdatBytes) {
    const size_t n = std::min(s.IdatBytes, z.size() - at);
    if (at <= imageBytes && imageBytes <= at + n) file.ImageEnd = out.size() + 8 + (imageBytes - at);
    const TBytes idat =
        Chunk("IDAT", TBytes(z.begin() + static_cast<ptrdiff_t>(at), z.begin() + static_cast<ptrdiff_t>(at + n)));
    out.insert(out.end(), idat.begin(), idat.end());
  }
  const TBytes iend = Chunk("IEND", {});
  out.insert(out.end(), iend.begin(), iend.end());
  return file;
}

// The decoded picture top-down, three bytes a pixel (blue, green, red).
TBytes TopDownBgr(const TFastDIB& image) {
  TBytes out;
  for (int32_t y = image.AbsHeight() - 1; y >= 0; --y)
    out.insert(out.end(), image.Row(y), image.Row(y) + 3 * image.Width());
  return out;
}

TBytes Decode(const TBytes& file, TDecodeReport* report = nullptr) {
  TFastDIB image;
  TDecodeControl control;
  control.Report = report;
  DecodePng(file.data(), file.size(), kPixelBudget, image, control);
  EXPECT_EQ(image.Bpp(), 24);
  return TopDownBgr(image);
}

// Seeded samples, every byte different enough to show a misplaced one.
TBytes Noise(size_t n, uint32_t seed) {
  TBytes out(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    out[i] = static_cast<uint8_t>(seed >> 16);
  }
  return out;
}

// 16-bit samples to 8 bits, rounded to nearest: round(v * 255 / 65535).
uint8_t To8(uint16_t v) {
  return static_cast<uint8_t>((uint32_t{v} * 510 + 65535) / 131070);
}

// A picture of 16-bit RGB samples, and what it must decode to.
struct TSixteen {
  TBytes Samples, Expected;
};

TSixteen Sixteen(uint32_t w, uint32_t h) {
  TSixteen s;
  s.Samples = Noise(size_t{w} * h * 6, 7);
  for (size_t i = 0; i < size_t{w} * h; ++i) {
    const uint8_t* p = &s.Samples[i * 6];
    for (int c = 2; c >= 0; --c) s.Expected.push_back(To8(static_cast<uint16_t>(p[2 * c] << 8 | p[2 * c + 1])));
  }
  return s;
}

TEST(PngDecoder, PixelsAsStoredAndAsBrowsersShowThem) {
  // 16-bit interlaced files decode as their non-interlaced twins (13 x 11: every pass, partial
  // blocks); untagged 16-bit levels are sRGB like 8-bit ones, so level 120 stays 120.
  const TSixteen sixteen = Sixteen(13, 11);
  // Its first column alone, 1 pixel wide: the passes without columns are left out.
  TBytes column, columnShown;
  for (size_t y = 0; y < 11; ++y) {
    column.insert(column.end(), &sixteen.Samples[y * 13 * 6], &sixteen.Samples[y * 13 * 6] + 6);
    columnShown.insert(columnShown.end(), &sixteen.Expected[y * 13 * 3], &sixteen.Expected[y * 13 * 3] + 3);
  }
  const TBytes level120 = {0x78, 0x78, 0x00, 0x00, 0xFF, 0xFF, 0x80, 0x00, 0x7F, 0x7F, 0x00, 0x01};
  // Half-transparent RGBA over black, worked out by hand as c * a / 255 rounded to nearest.
  const TBytes rgba = {255, 255, 255, 128, 200, 100, 50, 128, 255, 0,   0,   255,
                       90,  180, 240, 0,   10,  20,  30, 13,  255, 255, 255, 1};
  const TBytes rgbaShown = {128, 128, 128, 25, 50, 100, 0, 0, 255, 0, 0, 0, 2, 1, 1, 1, 1, 1};
  const TBytes greyAlpha16 = {0xFF, 0xFF, 0x80, 0x00, 0x12, 0x34, 0xFF, 0xFF};
  TBytes palette = Chunk("PLTE", {10, 20, 30, 200, 100, 50, 255, 255, 255});
  TBytes paletteAlpha = Chunk("tRNS", {255, 64});  // the third entry is opaque
  // A colour key: that colour is fully transparent.
  const TBytes key = Chunk("tRNS", {0, 1, 0, 2, 0, 3});
  // gAMA 1.0 (linear light) is corrected to sRGB: 255 * (128 / 255) ^ (1 / 2.2) = 186.4.
  const TBytes linear = Chunk("gAMA", {0, 1, 0x86, 0xA0});
  const TBytes srgb = Chunk("sRGB", {0});

  struct Case {
    const char* what;
    TPngSpec spec;
    TBytes expected;  // blue, green, red, top-down
  };
  const Case cases[] = {
      {"8-bit RGB", {2, 1, 8, Rgb, false, {1, 2, 3, 250, 251, 252}}, {3, 2, 1, 252, 251, 250}},
      {"16-bit RGB", {13, 11, 16, Rgb, false, sixteen.Samples}, sixteen.Expected},
      {"16-bit RGB, interlaced", {13, 11, 16, Rgb, true, sixteen.Samples}, sixteen.Expected},
      {"16-bit RGB, interlaced, 1 pixel wide", {1, 11, 16, Rgb, true, column}, columnShown},
      {"untagged 16-bit RGB is sRGB", {2, 1, 16, Rgb, false, level120}, {255, 0, 120, 0, 127, 128}},
      {"untagged 16-bit, interlaced", {2, 1, 16, Rgb, true, level120}, {255, 0, 120, 0, 127, 128}},
      {"8-bit RGBA over black", {6, 1, 8, Rgba, false, rgba}, rgbaShown},
      {"8-bit RGBA over black, interlaced", {6, 1, 8, Rgba, true, rgba}, rgbaShown},
      {"16-bit grey and alpha", {2, 1, 16, GreyAlpha, false, greyAlpha16}, {128, 128, 128, 18, 18, 18}},
      {"palette with transparency",
       {3, 1, 8, Palette, false, {0, 1, 2}, {palette, paletteAlpha}},
       {30, 20, 10, 13, 25, 50, 255, 255, 255}},
      {"RGB colour key",
       {2, 1, 16, Rgb, false, {0, 1, 0, 2, 0, 3, 0xFF, 0xFF, 0, 2, 0, 3}, {key}},
       {0, 0, 0, 0, 0, 255}},
      {"gAMA 1.0 corrected to sRGB", {2, 1, 8, Grey, false, {128, 255}, {linear}}, {186, 186, 186, 255, 255, 255}},
      {"sRGB chunk: as stored", {2, 1, 8, Grey, false, {128, 7}, {srgb}}, {128, 128, 128, 7, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(MakePng(c.spec).Bytes), c.expected);
  }
}

// A 16 x 8 RGB picture, with what it decodes to.
TPngSpec Small() {
  TPngSpec s{16, 8, 8, Rgb, false, Noise(16 * 8 * 3, 3)};
  return s;
}

TBytes SmallExpected() {
  const TBytes samples = Small().Samples;
  TBytes out;
  for (size_t i = 0; i < samples.size(); i += 3) out.insert(out.end(), {samples[i + 2], samples[i + 1], samples[i]});
  return out;
}

TEST(PngDecoder, DataAfterTheLastRowIsNotRead) {
  // 128 MiB of zeros deflated after the rows, in IDAT chunks that follow: the file is about
  // 125 KB, and reading stops in the piece that completes the last row.
  TPngSpec spec = Small();
  spec.TrailingZeros = size_t{128} << 20;
  const TPngFile file = MakePng(spec);
  ASSERT_GT(file.Bytes.size(), size_t{100000});
  TDecodeReport report;
  EXPECT_EQ(Decode(file.Bytes, &report), SmallExpected());
  EXPECT_LE(report.BytesRead, file.ImageEnd + kPngFeedBytes);
  EXPECT_EQ(report.RowsDecoded, 8);

  // The same in one IDAT chunk: libpng stops inflating after the last row.
  spec.IdatBytes = SIZE_MAX;
  const TPngFile single = MakePng(spec);
  EXPECT_EQ(Decode(single.Bytes, &report), SmallExpected());
  EXPECT_LE(report.BytesRead, file.ImageEnd + kPngFeedBytes);
}

TEST(PngDecoder, AncillaryChunksCostNothing) {
  // Chunks that declare a gigabyte: in a 57-byte file (before any image data) the picture is
  // missing; before the image data of a whole picture they are passed over. libpng never
  // allocates more than its own working buffers.
  struct Case {
    const char* type;
    bool pixelChunk;  // read by libpng, so refused when it declares more than the cap
  };
  const Case cases[] = {{"tEXt", false}, {"zTXt", false}, {"iTXt", false}, {"iCCP", false},
                        {"sPLT", false}, {"pCAL", false}, {"sCAL", false}, {"eXIf", false},
                        {"prVT", false}, {"gAMA", true},  {"PLTE", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const TBytes huge = Chunk(c.type, {0, 0, 0, 0, 0}, int64_t{1} << 30);
    TPngSpec alone = Small();
    TBytes file = MakePng(alone).Bytes;
    file.resize(8 + 25);
    file.insert(file.end(), huge.begin(), huge.end());
    EXPECT_EQ(file.size(), size_t{8 + 25 + 17});
    TDecodeReport report;
    TFastDIB image;
    EXPECT_THROW(DecodePng(file.data(), file.size(), kPixelBudget, image, {nullptr, &report}), Exception);
    EXPECT_LT(report.LargestAllocation, size_t{256} << 10);

    // A chunk of the same name that holds what it declares, 6 MB, before the image data.
    TPngSpec spec = Small();
    spec.ChunksBefore = {Chunk(c.type, TBytes(6'000'000, 'x'))};
    const TBytes big = MakePng(spec).Bytes;
    if (c.pixelChunk) {
      EXPECT_THROW(DecodePng(big.data(), big.size(), kPixelBudget, image, {nullptr, &report}), Exception);
    } else {
      EXPECT_EQ(Decode(big, &report), SmallExpected());
    }
    EXPECT_LT(report.LargestAllocation, size_t{256} << 10);
  }
}

// The file with another height in its header.
TBytes WithHeight(TBytes file, uint32_t height) {
  TBytes h;
  Put32(h, height);
  std::copy(h.begin(), h.end(), file.begin() + 20);
  TBytes crc;
  Put32(crc, static_cast<uint32_t>(crc32(0, file.data() + 12, 17)));
  std::copy(crc.begin(), crc.end(), file.begin() + 29);
  return file;
}

TEST(PngDecoder, BrokenFilesAreRefused) {
  const TBytes good = MakePng(Small()).Bytes;
  TBytes badCrc = good;
  const size_t idatLength = size_t{good[33]} << 24 | size_t{good[34]} << 16 | size_t{good[35]} << 8 | good[36];
  badCrc[33 + 8 + idatLength + 3] ^= 0xFF;  // the image data's check
  TBytes unknownCritical = good;
  const TBytes crit = Chunk("ABCD", {1, 2, 3});
  unknownCritical.insert(unknownCritical.begin() + 8 + 25, crit.begin(), crit.end());
  TBytes badType = good;
  badType[8 + 25 + 4] = '1';
  struct Case {
    const char* what;
    TBytes file;
  };
  const Case cases[] = {
      {"empty", {}},
      {"signature only", TBytes(good.begin(), good.begin() + 8)},
      {"header only", TBytes(good.begin(), good.begin() + 33)},
      {"cut in the image data", TBytes(good.begin(), good.end() - 40)},
      {"image data with a bad check", badCrc},
      {"an unknown critical chunk", unknownCritical},
      {"a chunk type that is not letters", badType},
      {"a row more declared than the data holds", WithHeight(good, 9)},
      {"not a PNG", TBytes(100, 'x')},
  };
  for (const Case& c : cases) {
    TFastDIB image;
    EXPECT_THROW(DecodePng(c.file.data(), c.file.size(), kPixelBudget, image), Exception) << c.what;
  }
  // The same file whole decodes.
  EXPECT_EQ(Decode(good), SmallExpected());
}

TEST(PngDecoder, OverThePixelBudgetRefusedBeforeAnyPixelMemory) {
  TPngSpec spec = Small();
  TBytes file = MakePng(spec).Bytes;
  TDecodeReport report;
  TFastDIB image;
  EXPECT_THROW(DecodePng(file.data(), file.size(), 16 * 8 - 1, image, {nullptr, &report}), Exception);
  EXPECT_FALSE(image.HasStorage());
  EXPECT_EQ(report.RowsDecoded, 0);
  EXPECT_NO_THROW(DecodePng(file.data(), file.size(), 16 * 8, image));
}

TEST(PngDecoder, ACancelledDecodeIsAbandoned) {
  const TBytes file = MakePng(Small()).Bytes;
  std::atomic<bool> cancel{true};
  TFastDIB image;
  EXPECT_THROW(DecodePng(file.data(), file.size(), kPixelBudget, image, {&cancel, nullptr}), TDecodeAbandoned);

  // Set by another thread while a large picture decodes: it stops at a row.
  TPngSpec large{1024, 1024, 8, Rgb, false, Noise(size_t{1024} * 1024 * 3, 5)};
  const TBytes big = MakePng(large).Bytes;
  cancel = false;
  std::atomic<bool> started{false};
  std::thread setter([&] {
    while (!started) std::this_thread::yield();
    cancel = true;
  });
  bool abandoned = false;
  try {
    started = true;
    DecodePng(big.data(), big.size(), kPixelBudget, image, {&cancel, nullptr});
  } catch (const TDecodeAbandoned&) {
    abandoned = true;
  }
  setter.join();
  // The setter may only run once the decode is over; then the next one stops at once.
  if (!abandoned) {
    EXPECT_THROW(DecodePng(big.data(), big.size(), kPixelBudget, image, {&cancel, nullptr}), TDecodeAbandoned);
  }
  // Not cancelled, the same file decodes.
  cancel = false;
  EXPECT_NO_THROW(DecodePng(big.data(), big.size(), kPixelBudget, image, {&cancel, nullptr}));
}

}  // namespace
}  // namespace corvelle
