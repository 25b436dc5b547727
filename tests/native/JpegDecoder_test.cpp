// The decoder against libjpeg-turbo's own djpeg with the same settings, byte for byte, on small
// fixtures made by tests/fixtures/make-fixtures.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "imaging/MemoryBitmap.h"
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

}  // namespace
}  // namespace corvelle
