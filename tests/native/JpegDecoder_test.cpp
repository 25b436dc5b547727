// The decoder against libjpeg-turbo's own djpeg with the same settings, byte for byte, on small
// fixtures made by tests/fixtures/make-fixtures.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "base/Exceptions.h"
#include "imaging/MemoryBitmap.h"
#include "imaging/formats/DecodeLimits.h"
#include "imaging/formats/JpegDecoder.h"
#include "imaging/formats/PixelBudget.h"
#include "tests/native/DjpegOracle.h"

namespace corvelle {
namespace {

using testutil::Djpeg;
using testutil::TBmpFile;

std::string FixturePath(const std::string& name) {
  return std::string(CORVELLE_FIXTURES_DIR) + "/" + name;
}

std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::ifstream in(FixturePath(name), std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const TMemoryBitmap& Decoded(TJpegFriend& decoder) {
  return *static_cast<const TMemoryBitmap*>(decoder.Bitmap());
}

struct OracleCase {
  const char* Fixture;
  const char* DjpegOptions;  // djpeg's defaults are libjpeg's, as ours are
  uint16_t BitCount;
};

void PrintTo(const OracleCase& c, std::ostream* os) {
  *os << c.Fixture;
}

class DecodesLikeDjpeg : public testing::TestWithParam<OracleCase> {};

TEST_P(DecodesLikeDjpeg, SameBitmapByteForByte) {
  const OracleCase& c = GetParam();
  const TBmpFile expected = Djpeg(c.DjpegOptions, FixturePath(c.Fixture));
  ASSERT_EQ(expected.BitCount, c.BitCount);

  TJpegFriend decoder;
  const std::vector<uint8_t> bytes = ReadFixture(c.Fixture);
  decoder.LoadFromMemory(bytes.data(), bytes.size());
  EXPECT_EQ(decoder.Width(), 37);
  EXPECT_EQ(decoder.Height(), 23);

  const TMemoryBitmap& bitmap = Decoded(decoder);
  EXPECT_EQ(bitmap.Width, expected.Width);
  EXPECT_EQ(bitmap.Height, expected.Height);  // positive: bottom-up, like the BMP
  EXPECT_EQ(bitmap.BitCount, c.BitCount);
  ASSERT_EQ(bitmap.Pixels.size(), expected.Pixels.size());
  EXPECT_TRUE(bitmap.Pixels == expected.Pixels);

  if (c.BitCount == 8) {
    // djpeg pads its table to 256 entries; the levels in use must be the same.
    ASSERT_EQ(bitmap.ColorCount, 236u);
    ASSERT_GE(expected.Colors.size(), 236u);
    for (size_t j = 0; j < 236; ++j) EXPECT_EQ(bitmap.Colors[j], expected.Colors[j]) << "entry " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DecodesLikeDjpeg,
                         testing::Values(OracleCase{"colour-420.jpg", "", 24}, OracleCase{"colour-422.jpg", "", 24},
                                         OracleCase{"colour-444.jpg", "", 24}, OracleCase{"progressive.jpg", "", 24},
                                         // Missing data is completed as libjpeg completes it; in the progressive file
                                         // block smoothing fills in the lost scans.
                                         OracleCase{"truncated-baseline.jpg", "", 24},
                                         OracleCase{"truncated-progressive.jpg", "", 24},
                                         OracleCase{"grey.jpg", "-colors 236 -dither fs", 8}),
                         [](const testing::TestParamInfo<OracleCase>& info) {
                           std::string name = info.param.Fixture;
                           name = name.substr(0, name.find('.'));
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

TEST(JpegDecoder, GreyscaleGivesLevelIndicesWithEvenlySpacedGreyPalette) {
  TJpegFriend decoder;
  const std::vector<uint8_t> bytes = ReadFixture("grey.jpg");
  decoder.LoadFromMemory(bytes.data(), bytes.size());
  const TMemoryBitmap& bitmap = Decoded(decoder);
  ASSERT_EQ(bitmap.BitCount, 8);
  ASSERT_EQ(bitmap.ColorCount, 236u);
  for (uint32_t j = 0; j < 236; ++j) {
    const auto level = static_cast<uint8_t>((j * 255 + 117) / 235);
    EXPECT_EQ(bitmap.Colors[j], (TFColorQuad{level, level, level, 0})) << "entry " << j;
  }
  // The fixture spans black to white, and every index is a level.
  uint8_t low = 255, high = 0;
  for (int32_t row = 0; row < bitmap.Height; ++row)
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      const uint8_t v = bitmap.Pixels[static_cast<size_t>(row * RowBytes(bitmap.Width, 8) + x)];
      low = std::min(low, v);
      high = std::max(high, v);
    }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 235);
}

TEST(JpegDecoder, DecodesOnceAndReloadReplacesThePicture) {
  TJpegFriend decoder;
  const std::vector<uint8_t> colour = ReadFixture("colour-444.jpg");
  const std::vector<uint8_t> grey = ReadFixture("grey.jpg");
  decoder.LoadFromMemory(colour.data(), colour.size());
  const TBitmapHandle first = decoder.Bitmap();
  EXPECT_EQ(decoder.Bitmap(), first);
  EXPECT_EQ(Decoded(decoder).BitCount, 24);

  decoder.LoadFromMemory(grey.data(), grey.size());
  EXPECT_EQ(Decoded(decoder).BitCount, 8);
  EXPECT_TRUE(Decoded(decoder).Pixels == Djpeg("-colors 236", FixturePath("grey.jpg")).Pixels);
}

TEST(JpegDecoder, KeepsItsOwnCopyOfTheData) {
  TJpegFriend decoder;
  std::vector<uint8_t> bytes = ReadFixture("colour-420.jpg");
  decoder.LoadFromMemory(bytes.data(), bytes.size());
  std::fill(bytes.begin(), bytes.end(), uint8_t{0});
  EXPECT_TRUE(Decoded(decoder).Pixels == Djpeg("", FixturePath("colour-420.jpg")).Pixels);
}

struct RejectCase {
  const char* Label;
  const char* Fixture;
  size_t Keep;          // bytes of the fixture given to the decoder
  bool RejectedOnLoad;  // else the header is read and decoding raises
};

void PrintTo(const RejectCase& c, std::ostream* os) {
  *os << c.Label;
}

class RejectsBadData : public testing::TestWithParam<RejectCase> {};

// Under the sanitizers a leak on any of these paths fails the test.
TEST_P(RejectsBadData, RaisesAndHoldsNoPicture) {
  const RejectCase& c = GetParam();
  std::vector<uint8_t> bytes = ReadFixture(c.Fixture);
  bytes.resize(std::min(bytes.size(), c.Keep));

  TJpegFriend decoder;
  if (c.RejectedOnLoad) {
    EXPECT_THROW(decoder.LoadFromMemory(bytes.data(), bytes.size()), Exception);
    EXPECT_EQ(decoder.Width(), 0);
    EXPECT_EQ(decoder.Height(), 0);
  } else {
    decoder.LoadFromMemory(bytes.data(), bytes.size());
    EXPECT_GT(decoder.Width(), 0);
  }
  EXPECT_THROW(decoder.Bitmap(), Exception);
  // Raising again, not handing out a half-made bitmap.
  EXPECT_THROW(decoder.Bitmap(), Exception);
}

INSTANTIATE_TEST_SUITE_P(Cases, RejectsBadData,
                         testing::Values(RejectCase{"Empty", "colour-420.jpg", 0, true},
                                         RejectCase{"NotJpeg", "make-fixtures.sh", SIZE_MAX, true},
                                         RejectCase{"ZeroWidthInHeader", "bad-header.jpg", SIZE_MAX, true},
                                         RejectCase{"EndsInsideHeader", "colour-420.jpg", 300, true},
                                         // Rejected while reading on to the end, after the bitmap was made and filled.
                                         RejectCase{"SecondFrameHeaderAfterScan", "bad-trailer.jpg", SIZE_MAX, false},
                                         // Over the pixel budget: refused as soon as the header is read.
                                         RejectCase{"FortyThousandSquare", "huge.jpg", SIZE_MAX, true}),
                         [](const testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.Label); });

// colour-420.jpg with the size in its frame header (SOF0) replaced.
std::vector<uint8_t> DeclaringSize(uint16_t width, uint16_t height) {
  std::vector<uint8_t> bytes = ReadFixture("colour-420.jpg");
  size_t p = 2;
  while (p + 9 < bytes.size() && bytes[p + 1] != 0xC0) p += 2 + (size_t{bytes[p + 2]} << 8 | bytes[p + 3]);
  EXPECT_LT(p + 9, bytes.size()) << "no frame header";
  bytes[p + 5] = static_cast<uint8_t>(height >> 8);
  bytes[p + 6] = static_cast<uint8_t>(height);
  bytes[p + 7] = static_cast<uint8_t>(width >> 8);
  bytes[p + 8] = static_cast<uint8_t>(width);
  return bytes;
}

struct BudgetCase {
  uint16_t Width;
  uint16_t Height;
  bool Accepted;
};

void PrintTo(const BudgetCase& c, std::ostream* os) {
  *os << c.Width << "x" << c.Height;
}

class PixelBudget : public testing::TestWithParam<BudgetCase> {};

// Only the header is read for these: a size within the budget is reported as declared, one
// over it is refused before decoding could allocate anything.
TEST_P(PixelBudget, DeclaredSizeOverTheBudgetIsRefusedOnLoad) {
  const BudgetCase& c = GetParam();
  const std::vector<uint8_t> bytes = DeclaringSize(c.Width, c.Height);
  TJpegFriend decoder;
  if (c.Accepted) {
    decoder.LoadFromMemory(bytes.data(), bytes.size());
    EXPECT_EQ(decoder.Width(), c.Width);
    EXPECT_EQ(decoder.Height(), c.Height);
  } else {
    EXPECT_THROW(decoder.LoadFromMemory(bytes.data(), bytes.size()), Exception);
    EXPECT_EQ(decoder.Width(), 0);
    EXPECT_EQ(decoder.Height(), 0);
    EXPECT_THROW(decoder.Bitmap(), Exception);
  }
}

static_assert(kPixelBudget == 20000 * 10000, "the cases below sit on the budget");
INSTANTIATE_TEST_SUITE_P(Sizes, PixelBudget,
                         testing::Values(BudgetCase{20000, 10000, true}, BudgetCase{10000, 20000, true},
                                         BudgetCase{20001, 10000, false}, BudgetCase{20000, 10001, false},
                                         BudgetCase{16000, 16000, false}, BudgetCase{65500, 65500, false},
                                         BudgetCase{65500, 1, true}, BudgetCase{1, 65500, true}),
                         [](const testing::TestParamInfo<BudgetCase>& info) {
                           return std::to_string(info.param.Width) + "x" + std::to_string(info.param.Height);
                         });

// progressive.jpg with its last scan repeated `copies` more times before the end of image. The
// repeats refine nothing new, which libjpeg only warns about; each costs a pass over all blocks.
std::vector<uint8_t> WithRepeatedLastScan(int copies) {
  std::vector<uint8_t> bytes = ReadFixture("progressive.jpg");
  size_t lastScan = 0;
  for (size_t p = 2; p + 1 < bytes.size(); ++p)
    if (bytes[p] == 0xFF && bytes[p + 1] == 0xDA) lastScan = p;
  EXPECT_GT(lastScan, 0u);
  const std::vector<uint8_t> scan(bytes.begin() + static_cast<ptrdiff_t>(lastScan), bytes.end() - 2);
  for (int i = 0; i < copies; ++i) bytes.insert(bytes.end() - 2, scan.begin(), scan.end());
  return bytes;
}

TEST(JpegDecoder, ProgressiveFileWithThousandsOfScansIsRefused) {
  TJpegFriend decoder;
  const std::vector<uint8_t> few = WithRepeatedLastScan(20);
  decoder.LoadFromMemory(few.data(), few.size());
  EXPECT_NE(decoder.Bitmap(), nullptr);

  const std::vector<uint8_t> many = WithRepeatedLastScan(5000);
  decoder.LoadFromMemory(many.data(), many.size());
  EXPECT_THROW(decoder.Bitmap(), Exception);
}

TEST(JpegDecoder, FailedLoadDropsThePictureHeldBefore) {
  TJpegFriend decoder;
  const std::vector<uint8_t> good = ReadFixture("colour-420.jpg");
  const std::vector<uint8_t> bad = ReadFixture("bad-header.jpg");
  decoder.LoadFromMemory(good.data(), good.size());
  ASSERT_NE(decoder.Bitmap(), nullptr);
  EXPECT_THROW(decoder.LoadFromMemory(bad.data(), bad.size()), Exception);
  EXPECT_EQ(decoder.Width(), 0);
  EXPECT_THROW(decoder.Bitmap(), Exception);
}

// A JPEG made here with libjpeg: width x height of `components` (1 grey, 3 colour) flat or
// noisy samples, progressive with libjpeg's own script, or with one scan per component.
struct TJpegSpec {
  int Width = 64, Height = 48, Components = 3;
  bool Progressive = false;
  bool ScanPerComponent = false;
  bool Flat = false;
};

std::vector<uint8_t> EncodeJpeg(const TJpegSpec& s) {
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&info, &out, &outSize);
  info.image_width = static_cast<JDIMENSION>(s.Width);
  info.image_height = static_cast<JDIMENSION>(s.Height);
  info.input_components = s.Components;
  info.in_color_space = s.Components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  if (s.Progressive) jpeg_simple_progression(&info);
  std::vector<jpeg_scan_info> scans;
  if (s.ScanPerComponent) {
    for (int c = 0; c < s.Components; ++c) scans.push_back(jpeg_scan_info{1, {c, 0, 0, 0}, 0, 63, 0, 0});
    info.scan_info = scans.data();
    info.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(s.Width * s.Components));
  uint32_t seed = 11;
  while (info.next_scanline < info.image_height) {
    for (size_t i = 0; i < row.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      row[i] = s.Flat ? 100 : static_cast<uint8_t>((i * 3 + info.next_scanline * 5) + (seed >> 28));
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> bytes(out, out + outSize);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

// Where each scan (its SOS marker) starts.
std::vector<size_t> ScanStarts(const std::vector<uint8_t>& bytes) {
  std::vector<size_t> starts;
  for (size_t p = 2; p + 1 < bytes.size(); ++p)
    if (bytes[p] == 0xFF && bytes[p + 1] == 0xDA) starts.push_back(p);
  return starts;
}

// The first `keep` bytes with an end-of-image marker after them.
std::vector<uint8_t> EndedAt(std::vector<uint8_t> bytes, size_t keep) {
  bytes.resize(keep);
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  return bytes;
}

TEST(JpegDecoder, FilesThatEndEarlyAreTold) {
  const std::vector<uint8_t> baseline = ReadFixture("colour-420.jpg");
  const std::vector<uint8_t> progressive = ReadFixture("progressive.jpg");
  const std::vector<uint8_t> perComponent = EncodeJpeg({64, 48, 3, false, true});
  const size_t firstScan = ScanStarts(baseline).front();
  const size_t scanData = firstScan + 2 + (size_t{baseline[firstScan + 2]} << 8 | baseline[firstScan + 3]);
  const std::vector<size_t> progressiveScans = ScanStarts(progressive);
  ASSERT_EQ(progressiveScans.size(), 10u);
  ASSERT_EQ(ScanStarts(perComponent).size(), 3u);
  std::vector<uint8_t> junkAfter = baseline;
  junkAfter.insert(junkAfter.end(), 100000, 0x55);

  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    bool endsEarly;
  };
  const Case cases[] = {
      {"whole baseline", baseline, false},
      {"whole progressive", progressive, false},
      {"whole, one scan per component", perComponent, false},
      {"junk after the end of image", junkAfter, false},
      {"baseline cut in half, end of image appended", EndedAt(baseline, baseline.size() / 2), true},
      {"end of image right after the start of scan", EndedAt(baseline, scanData), true},
      {"end of image in the last MCU row", EndedAt(baseline, baseline.size() - 8), true},
      {"progressive cut in a scan, end of image appended", EndedAt(progressive, progressive.size() / 2), true},
      {"progressive, end of image after the first scan", EndedAt(progressive, progressiveScans[1]), true},
      {"progressive, end of image before its last refinements", EndedAt(progressive, progressiveScans[6]), false},
      {"end of image before the second component's scan", EndedAt(perComponent, ScanStarts(perComponent)[1]), true},
      {"data that runs out", ReadFixture("truncated-baseline.jpg"), true},
      {"progressive data that runs out", ReadFixture("truncated-progressive.jpg"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TJpegFriend decoder;
    decoder.LoadFromMemory(c.data.data(), c.data.size());
    // Completed as libjpeg completes it, as the built-in pictures are.
    EXPECT_NE(decoder.Bitmap(), nullptr);
    EXPECT_EQ(decoder.Truncated(), c.endsEarly);
  }

  // Reading stops at the end of image.
  TJpegFriend decoder;
  TDecodeReport report;
  decoder.LoadFromMemory(junkAfter.data(), junkAfter.size());
  decoder.Bitmap({nullptr, &report});
  EXPECT_EQ(report.BytesRead, baseline.size());
}

TEST(JpegDecoder, TwelveBitPicturesAreRefusedWithTheReason) {
  std::vector<uint8_t> bytes = ReadFixture("colour-420.jpg");
  size_t p = 2;
  while (bytes[p + 1] != 0xC0) p += 2 + (size_t{bytes[p + 2]} << 8 | bytes[p + 3]);
  bytes[p + 4] = 12;  // the frame header's sample precision
  TJpegFriend decoder;
  try {
    decoder.LoadFromMemory(bytes.data(), bytes.size());
    ADD_FAILURE() << "a 12-bit picture was accepted";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("precision 12"), std::string::npos) << e.what();
  }
}

TEST(JpegDecoder, GreyToRgbKeepsEveryLevel) {
  // grey.jpg's levels as djpeg gives them without quantising, in the 24-bit bitmap.
  const testutil::TBmpFile levels = Djpeg("-grayscale", FixturePath("grey.jpg"));
  ASSERT_EQ(levels.BitCount, 8);
  TJpegFriend decoder;
  const std::vector<uint8_t> bytes = ReadFixture("grey.jpg");
  decoder.LoadFromMemory(bytes.data(), bytes.size());
  decoder.SetGreyToRgb(true);
  const TMemoryBitmap& bitmap = Decoded(decoder);
  ASSERT_EQ(bitmap.BitCount, 24);
  std::vector<uint8_t> seen(256);
  for (int32_t row = 0; row < 23; ++row)
    for (int32_t x = 0; x < 37; ++x) {
      const uint8_t level = levels.Pixels[static_cast<size_t>(row * RowBytes(37, 8) + x)];
      const uint8_t* p = &bitmap.Pixels[static_cast<size_t>(row * RowBytes(37, 24) + 3 * x)];
      ASSERT_EQ(p[0], level);
      ASSERT_EQ(p[1], level);
      ASSERT_EQ(p[2], level);
      seen[level] = 1;
    }
  // Levels the 236-level palette does not have ((j * 255 + 117) / 235 misses 20 of them).
  EXPECT_TRUE(seen[1] || seen[12] || seen[24] || seen[36] || seen[48]);
  decoder.SetGreyToRgb(false);
  EXPECT_EQ(Decoded(decoder).BitCount, 8);
}

TEST(JpegDecoder, ScanWorkIsCountedAsEachScanBegins) {
  // progressive.jpg, 37 x 23 at 4:2:0, libjpeg's script: 5 x 3 luminance blocks, 3 x 2 of each
  // chroma component, 6 MCUs of 6 blocks in the two interleaved DC scans; the four AC
  // refinements count three times.
  TJpegFriend decoder;
  const std::vector<uint8_t> bytes = ReadFixture("progressive.jpg");
  decoder.LoadFromMemory(bytes.data(), bytes.size());
  TDecodeReport report;
  decoder.Bitmap({nullptr, &report});
  EXPECT_EQ(report.Scans, 10);
  EXPECT_EQ(report.ScanWork, 36 + 15 + 6 + 6 + 15 + 3 * 15 + 36 + 3 * 6 + 3 * 6 + 3 * 15);
}

TEST(JpegDecoder, ScansOfALargePictureAreBoundedByTheirWork) {
  // 4096 x 4096 grey, 262,144 blocks a scan: its AC scan repeated 400 times stays under the
  // limit on scans but not on their work, and is refused at the scan that passes it, before
  // its data is decoded.
  std::vector<uint8_t> bytes = EncodeJpeg({4096, 4096, 1, true, false, true});
  const std::vector<size_t> scans = ScanStarts(bytes);
  ASSERT_EQ(scans.size(), 6u);
  const std::vector<uint8_t> scan(bytes.begin() + static_cast<ptrdiff_t>(scans[1]),
                                  bytes.begin() + static_cast<ptrdiff_t>(scans[2]));
  for (int i = 0; i < 400; ++i) bytes.insert(bytes.end() - 2, scan.begin(), scan.end());
  TJpegFriend decoder;
  decoder.LoadFromMemory(bytes.data(), bytes.size());
  TDecodeReport report;
  EXPECT_THROW(decoder.Bitmap({nullptr, &report}), Exception);
  constexpr int64_t kBlocks = 512 * 512;
  static_assert(kMaxJpegScanWork / kBlocks + 2 < kMaxJpegScans);
  EXPECT_LT(report.Scans, kMaxJpegScans);
  EXPECT_GT(report.ScanWork, kMaxJpegScanWork);
  EXPECT_LE(report.ScanWork, kMaxJpegScanWork + 3 * kBlocks);
}

TEST(JpegDecoder, ACancelledDecodeIsAbandonedAndTheNextOneWorks) {
  const std::vector<uint8_t> bytes = EncodeJpeg({2048, 2048, 3, true});
  TJpegFriend decoder;
  decoder.LoadFromMemory(bytes.data(), bytes.size());
  std::atomic<bool> cancel{true};
  EXPECT_THROW(decoder.Bitmap({&cancel, nullptr}), TDecodeAbandoned);

  // Set by another thread while the scans are read.
  cancel = false;
  std::atomic<bool> started{false};
  std::thread setter([&] {
    while (!started) std::this_thread::yield();
    cancel = true;
  });
  bool abandoned = false;
  try {
    started = true;
    decoder.Bitmap({&cancel, nullptr});
  } catch (const TDecodeAbandoned&) {
    abandoned = true;
  }
  setter.join();
  if (!abandoned) {
    decoder.LoadFromMemory(bytes.data(), bytes.size());
    EXPECT_THROW(decoder.Bitmap({&cancel, nullptr}), TDecodeAbandoned);
  }
  EXPECT_NE(decoder.Bitmap(), nullptr);
  EXPECT_FALSE(decoder.Truncated());
}

}  // namespace
}  // namespace corvelle
