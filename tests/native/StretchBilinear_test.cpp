/*
 * Stretches small pictures with known content through TFastDIB::StretchBilinear and compares the
 * destination bytes with worked, uniform or copied values. Most tests fill the destination with a
 * marker byte first, so that a pixel left unwritten, or one written when nothing should be, stands
 * out. The later tests cover empty buffers, refused depths and the widest source the 32-bit
 * position arithmetic can take.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "tests/shared/TestImages.h"

namespace corvelle {
namespace {

using testutil::FillBytes;
using testutil::FillRandom;
using testutil::StorageBytes;

struct WorkedExample {
  std::vector<uint8_t> source;
  int32_t destSize;
  std::vector<uint8_t> expected;
};

// Destination pixel i samples position (i + 0.5) x source size / destination size - 0.5, held to
// the ends of the source. For 2 to 4 that gives -0.25, 0.25, 0.75 and 1.25: the outer two take the
// end pixels, and the inner two give 63.75 and 191.25, stored as 64 and 191.
const WorkedExample kWorkedExamples[] = {
    {{0, 255}, 4, {0, 64, 191, 255}},
    {{0, 255}, 5, {0, 25, 127, 229, 255}},
    {{10, 20, 30, 40}, 2, {15, 35}},
};

struct ExampleCase {
  WorkedExample example;
  int bpp;
  int channel;
  bool horizontal;  // along a row, or else down a column
};

// Every example at both depths, in every byte channel, along either axis.
std::vector<ExampleCase> ExampleCases() {
  // Three examples, 3 + 4 channels over the two depths and two axes make 42 cases.
  std::vector<ExampleCase> cases;
  for (const WorkedExample& example : kWorkedExamples)
    for (int bpp : {24, 32})
      for (int channel = 0; channel < bpp / 8; ++channel)
        for (bool horizontal : {true, false}) cases.push_back({example, bpp, channel, horizontal});
  return cases;
}

// GoogleTest finds this overload through the argument's namespace and uses it to print the
// parameter of a failed case.
void PrintTo(const ExampleCase& c, std::ostream* os) {
  *os << c.example.source.size() << " to " << c.example.destSize << " at " << c.bpp << " bits, channel " << c.channel
      << (c.horizontal ? ", along a row" : ", down a column");
}

class StretchWorkedExamples : public testing::TestWithParam<ExampleCase> {};

// One channel carries the example; the others are 0 and must stay 0.
TEST_P(StretchWorkedExamples, GiveTheDocumentedBytes) {
  const auto& [example, bpp, channel, horizontal] = GetParam();
  const int32_t n = static_cast<int32_t>(example.source.size());
  const int bytes = bpp / 8;

  TFastDIB source, dest;
  // The other axis is one pixel long in both buffers, so it has nothing to mix and only the axis
  // under test shapes the result.
  source.Allocate(horizontal ? n : 1, horizontal ? 1 : n, bpp);
  dest.Allocate(horizontal ? example.destSize : 1, horizontal ? 1 : example.destSize, bpp);
  FillBytes(dest, 0x5A);
  for (int32_t i = 0; i < n; ++i) {
    // Only one channel is written; the zeros expected in the others come from Allocate. Down a
    // column each pixel is reached through Row, because a row can be longer than its pixels.
    uint8_t* p = horizontal ? source.Row(0) + i * bytes : source.Row(i);
    p[channel] = example.source[static_cast<size_t>(i)];
  }

  source.StretchBilinear(dest);

  for (int32_t i = 0; i < example.destSize; ++i) {
    const uint8_t* p = horizontal ? dest.Row(0) + i * bytes : dest.Row(i);
    for (int c = 0; c < bytes; ++c)
      EXPECT_EQ(p[c], c == channel ? example.expected[static_cast<size_t>(i)] : 0) << "pixel " << i << " channel " << c;
  }
}

// GoogleTest needs unique test names of letters, digits and underscores. The first case becomes
// 2To4_24bit_channel0_row, and the sizes alone tell the examples apart.
INSTANTIATE_TEST_SUITE_P(Table, StretchWorkedExamples, testing::ValuesIn(ExampleCases()),
                         [](const testing::TestParamInfo<ExampleCase>& info) {
                           const ExampleCase& c = info.param;
                           return std::to_string(c.example.source.size()) + "To" + std::to_string(c.example.destSize) +
                                  "_" + std::to_string(c.bpp) + "bit_channel" + std::to_string(c.channel) +
                                  (c.horizontal ? "_row" : "_column");
                         });

// A 2 x 2 source whose only bright pixel is storage row 1, column 1, stretched to 4 x 4:
// positions -0.25, 0.25, 0.75, 1.25 on both axes, so both fractions mix in one output.
TEST(StretchBilinear, CombinesBothFractions) {
  TFastDIB source, dest;
  source.Allocate(2, 2, 32);
  dest.Allocate(4, 4, 32);
  // Byte 4 is channel 0 of column 1, at four bytes per pixel.
  source.Row(1)[4] = 255;

  source.StretchBilinear(dest);

  // Each value is 255 x horizontal weight x vertical weight. With weights 0.25 and 0.75 that is
  // 15.9, 47.8 and 143.4, stored as 16, 48 and 143; the last row and column are held to the edge
  // and keep one weight, giving 64 and 191.
  const uint8_t expected[4][4] = {{0, 0, 0, 0}, {0, 16, 48, 64}, {0, 48, 143, 191}, {0, 64, 191, 255}};
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(dest.Row(y)[x * 4], expected[y][x]) << "row " << y << " column " << x;
}

class StretchSameSize : public testing::TestWithParam<int> {};

// Equal sizes make the step exactly one pixel and put every position on a pixel with fraction 0,
// so no rounding is allowed for.
TEST_P(StretchSameSize, ReproducesTheSourceExactly) {
  TFastDIB source, dest;
  source.Allocate(37, 23, GetParam());  // odd width: 24-bit rows carry padding
  dest.Allocate(37, 23, GetParam());
  FillRandom(source, 1);
  FillBytes(dest, 0x5A);

  source.StretchBilinear(dest);

  // Compares the pixel bytes only: 37 x 3 = 111 at 24 bits, where the row is padded to 112.
  for (int32_t y = 0; y < 23; ++y)
    for (int32_t i = 0; i < 37 * GetParam() / 8; ++i) ASSERT_EQ(dest.Row(y)[i], source.Row(y)[i]) << y << ", " << i;
}

INSTANTIATE_TEST_SUITE_P(Depths, StretchSameSize, testing::Values(24, 32));

struct Shape {
  int32_t sw, sh, dw, dh;
};
void PrintTo(const Shape& s, std::ostream* os) {
  *os << s.sw << "x" << s.sh << " into " << s.dw << "x" << s.dh;
}

class StretchToAnotherShape : public testing::TestWithParam<std::tuple<Shape, int>> {};

// A uniform picture must come out uniform: a pixel left unwritten, or a border, shows up.
TEST_P(StretchToAnotherShape, FillsTheWholeDestination) {
  const auto& [shape, bpp] = GetParam();
  TFastDIB source, dest;
  source.Allocate(shape.sw, shape.sh, bpp);
  dest.Allocate(shape.dw, shape.dh, bpp);
  const int bytes = bpp / 8;
  for (int32_t y = 0; y < shape.sh; ++y)
    for (int32_t x = 0; x < shape.sw; ++x) {
      uint8_t* p = source.Row(y) + x * bytes;
      // Three different values, so that exchanged channels show up as well as wrong mixing.
      p[0] = 200;
      p[1] = 100;
      p[2] = 50;
    }
  FillBytes(dest, 0x5A);

  source.StretchBilinear(dest);

  for (int32_t y = 0; y < shape.dh; ++y)
    for (int32_t x = 0; x < shape.dw; ++x) {
      const uint8_t* p = dest.Row(y) + x * bytes;
      ASSERT_EQ(p[0], 200) << x << ", " << y;
      ASSERT_EQ(p[1], 100) << x << ", " << y;
      ASSERT_EQ(p[2], 50) << x << ", " << y;
      if (bytes == 4) {
        ASSERT_EQ(p[3], 0) << x << ", " << y;
      }
    }
}

// The first two shapes grow along one axis while they shrink along the other. The rest go down to
// a single pixel, or start from one, where no second neighbour exists.
INSTANTIATE_TEST_SUITE_P(Table, StretchToAnotherShape,
                         testing::Combine(testing::Values(Shape{64, 48, 101, 37}, Shape{64, 48, 13, 97},
                                                          Shape{5, 3, 1, 1}, Shape{1, 1, 7, 9}, Shape{3, 7, 250, 2}),
                                          testing::Values(24, 32)));

TEST(StretchBilinear, FourthByteStaysZeroWhereTheSourcesIs) {
  TFastDIB source, dest;
  source.Allocate(53, 41, 32);
  dest.Allocate(97, 29, 32);
  FillRandom(source, 2);
  for (int32_t y = 0; y < 41; ++y)
    for (int32_t x = 0; x < 53; ++x) source.Row(y)[x * 4 + 3] = 0;
  // Starts the fourth byte at 255, so a zero there must have been written by the stretch. The
  // random colours beside it would reveal a carry from one channel into the next.
  FillBytes(dest, 0xFF);

  source.StretchBilinear(dest);

  for (int32_t y = 0; y < 29; ++y)
    for (int32_t x = 0; x < 97; ++x) ASSERT_EQ(dest.Row(y)[x * 4 + 3], 0) << x << ", " << y;
}

struct EmptyCase {
  int32_t sw, sh, dw, dh;
};
void PrintTo(const EmptyCase& e, std::ostream* os) {
  *os << e.sw << "x" << e.sh << " into " << e.dw << "x" << e.dh;
}

class StretchEmpty : public testing::TestWithParam<EmptyCase> {};

TEST_P(StretchEmpty, LeavesTheDestinationUntouched) {
  const EmptyCase& e = GetParam();
  TFastDIB source, dest;
  source.Allocate(e.sw, e.sh, 32);
  dest.Allocate(e.dw, e.dh, 32);
  FillRandom(source, 3);
  FillBytes(dest, 0x5A);
  // Taken after the fill, and over the whole storage, so a stray write into a destination that
  // does have pixels is caught.
  const auto before = StorageBytes(dest);

  source.StretchBilinear(dest);

  EXPECT_EQ(StorageBytes(dest), before);
  EXPECT_EQ(dest.Width(), e.dw);
  EXPECT_EQ(dest.Height(), e.dh);
}

INSTANTIATE_TEST_SUITE_P(Table, StretchEmpty,
                         testing::Values(EmptyCase{0, 5, 4, 4}, EmptyCase{5, 0, 4, 4}, EmptyCase{5, 5, 0, 4},
                                         EmptyCase{5, 5, 4, 0}, EmptyCase{0, 0, 0, 0}));

TEST(StretchBilinear, EmptyBuffersWithoutStorageDoNothing) {
  // This buffer never had Allocate called, unlike the cases above, where it was called with a zero
  // size. It is tried both as source and as destination.
  TFastDIB never, dest;
  dest.Allocate(3, 3, 32);
  FillBytes(dest, 0x5A);
  never.StretchBilinear(dest);
  EXPECT_EQ(StorageBytes(dest), std::vector<uint8_t>(dest.SizeBytes(), 0x5A));
  EXPECT_NO_THROW(dest.StretchBilinear(never));
}

TEST(StretchBilinear, RefusesMixedOrUnsupportedDepths) {
  TFastDIB source24, dest32, source8, dest8;
  source24.Allocate(4, 4, 24);
  dest32.Allocate(4, 4, 32);
  source8.Allocate(4, 4, 8);
  dest8.Allocate(4, 4, 8);
  // 24 into 32 bits fails because the depths differ; 8 into 8 fails although they match.
  EXPECT_THROW(source24.StretchBilinear(dest32), Exception);
  EXPECT_THROW(source8.StretchBilinear(dest8), Exception);
}

// The steps are SW * 65536 in 32-bit signed arithmetic: a wider source is refused, not
// wrapped into a wild read.
TEST(StretchBilinear, RefusesSourcesTooWideForTheSteps) {
  TFastDIB source, dest;
  // 32768 x 65536 is 2^31, one more than INT32_MAX. A width of 32767 gives 2147418112 and still
  // fits, which the next test uses.
  source.Allocate(32768, 1, 24);
  dest.Allocate(3, 1, 24);
  EXPECT_THROW(source.StretchBilinear(dest), Exception);
}

// The position after the last pixel of a row passes INT32_MAX for the widest sources; that
// must neither trap (UBSan) nor reach any pixel.
TEST(StretchBilinear, WidestSourceIntoOnePixel) {
  TFastDIB source, dest;
  source.Allocate(32767, 1, 24);
  dest.Allocate(1, 1, 24);
  FillRandom(source, 4);
  // The step is 2147418112 and the first position half of it less 32768, 1073676288, which is
  // 16383 x 65536. One more step would give 3221094400, beyond the signed range.
  source.StretchBilinear(dest);
  // Position (32767 / 2) - 0.5 = 16383, fraction 0: exactly source pixel 16383.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(dest.Row(0)[c], source.Row(0)[16383 * 3 + c]);
}

}  // namespace
}  // namespace corvelle
