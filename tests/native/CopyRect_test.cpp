#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <tuple>

#include "imaging/FastDIB.h"
#include "tests/shared/TestImages.h"

namespace corvelle {
namespace {

using testutil::ScreenRow;

// Each pixel names its own screen position: blue = x + 1, green = y + 1, red = a tag.
void Label(TFastDIB& dib, uint8_t tag) {
  for (int32_t y = 0; y < dib.AbsHeight(); ++y)
    for (int32_t x = 0; x < dib.Width(); ++x) {
      uint8_t* p = ScreenRow(dib, y) + x * 4;
      p[0] = static_cast<uint8_t>(x + 1);
      p[1] = static_cast<uint8_t>(y + 1);
      p[2] = tag;
      p[3] = 0;
    }
}

TEST(CopyRect, CountsYFromTheTopOfABottomUpBuffer) {
  TFastDIB src, dst;
  src.Allocate(4, 5, 32);
  dst.Allocate(3, 3, 32);
  Label(src, 1);

  // The 2 x 2 block whose top-left is screen (1, 2) of the source goes to screen (0, 0).
  dst.CopyRect(src, 0, 0, 2, 2, 1, 2);

  // Screen row 0 of the destination is its last storage row.
  const uint8_t* top = dst.Row(2);
  EXPECT_EQ(top[0], 2);
  EXPECT_EQ(top[1], 3);
  EXPECT_EQ(top[4], 3);
  EXPECT_EQ(top[5], 3);
  const uint8_t* second = dst.Row(1);
  EXPECT_EQ(second[0], 2);
  EXPECT_EQ(second[1], 4);
  EXPECT_EQ(dst.Row(0)[0], 0) << "screen row 2 untouched";
  EXPECT_EQ(top[8], 0) << "screen column 2 untouched";
}

struct Rect {
  int32_t dx, dy, w, h, sx, sy;
};
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "to " << r.dx << "," << r.dy << " size " << r.w << "x" << r.h << " from " << r.sx << "," << r.sy;
}

// (rectangle, row order: bottom-up or top-down for both buffers)
class CopyRectClipping : public testing::TestWithParam<std::tuple<Rect, bool>> {};

// Expected by looking at the screen: a destination pixel changes exactly when it lies in the
// rectangle and its source pixel lies in the source.
TEST_P(CopyRectClipping, CopiesOnlyTheOverlap) {
  const auto [r, bottomUp] = GetParam();
  TFastDIB src, dst;
  src.Allocate(7, bottomUp ? 6 : -6, 32);
  dst.Allocate(5, bottomUp ? 4 : -4, 32);
  Label(src, 1);
  Label(dst, 2);

  dst.CopyRect(src, r.dx, r.dy, r.w, r.h, r.sx, r.sy);

  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const int64_t sx = int64_t{x} - r.dx + r.sx, sy = int64_t{y} - r.dy + r.sy;
      const bool inRect = x >= r.dx && x - int64_t{r.dx} < r.w && y >= r.dy && y - int64_t{r.dy} < r.h;
      const bool copied = inRect && sx >= 0 && sx < 7 && sy >= 0 && sy < 6;
      const uint8_t* p = ScreenRow(dst, y) + x * 4;
      if (copied) {
        EXPECT_EQ(p[2], 1) << "copied at " << x << ", " << y;
        EXPECT_EQ(p[0], sx + 1) << x << ", " << y;
        EXPECT_EQ(p[1], sy + 1) << x << ", " << y;
      } else {
        EXPECT_EQ(p[2], 2) << "untouched at " << x << ", " << y;
        EXPECT_EQ(p[0], x + 1) << x << ", " << y;
        EXPECT_EQ(p[1], y + 1) << x << ", " << y;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CopyRectClipping,
    testing::Combine(testing::Values(
                         // whole and inside
                         Rect{0, 0, 5, 4, 0, 0}, Rect{1, 1, 2, 2, 3, 2},
                         // partly outside the destination: left, top, right, bottom
                         Rect{-2, 0, 4, 3, 1, 1}, Rect{0, -2, 3, 4, 1, 1}, Rect{3, 1, 4, 2, 0, 0},
                         Rect{1, 2, 2, 5, 0, 0},
                         // partly outside the source: left, top, right, bottom
                         Rect{1, 1, 3, 3, -2, 0}, Rect{0, 1, 3, 3, 0, -1}, Rect{0, 0, 4, 4, 5, 0},
                         Rect{0, 0, 4, 4, 0, 4},
                         // outside on both sides at once
                         Rect{-1, -1, 9, 9, -1, -1},
                         // entirely outside
                         Rect{5, 0, 2, 2, 0, 0}, Rect{0, 4, 2, 2, 0, 0}, Rect{-3, 0, 3, 2, 0, 0},
                         Rect{0, -2, 2, 2, 0, 0}, Rect{0, 0, 2, 2, 7, 0}, Rect{0, 0, 2, 2, 0, 6},
                         Rect{0, 0, 2, 2, -2, 0}, Rect{0, 0, 0, 2, 0, 0}, Rect{0, 0, 2, -1, 0, 0},
                         // hostile values
                         Rect{0, 0, INT32_MAX, INT32_MAX, 0, 0}, Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0},
                         Rect{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
                         Rect{0, 0, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, Rect{1, 1, 3, 3, INT32_MIN, 0}),
                     testing::Bool()));

TEST(CopyRect, OtherDepthsConvertEachPixel) {
  TFastDIB src, dst;
  src.Allocate(3, 2, 24);
  dst.Allocate(3, 2, 32);
  testutil::FillBytes(dst, 0x99);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t i = 0; i < 9; ++i) src.Row(y)[i] = static_cast<uint8_t>(10 * y + i);

  dst.CopyRect(src, 0, 0, 3, 2, 0, 0);

  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      const uint8_t* p = dst.Row(y) + x * 4;
      EXPECT_EQ(p[0], src.Row(y)[x * 3]);
      EXPECT_EQ(p[1], src.Row(y)[x * 3 + 1]);
      EXPECT_EQ(p[2], src.Row(y)[x * 3 + 2]);
      EXPECT_EQ(p[3], 0);
    }
}

TEST(CopyRect, EmptyBuffersCopyNothing) {
  TFastDIB never, dst, empty;
  dst.Allocate(2, 2, 32);
  testutil::FillBytes(dst, 0x99);
  empty.Allocate(0, 0, 32);
  dst.CopyRect(never, 0, 0, 2, 2, 0, 0);
  dst.CopyRect(empty, 0, 0, 2, 2, 0, 0);
  never.CopyRect(dst, 0, 0, 2, 2, 0, 0);
  EXPECT_EQ(testutil::StorageBytes(dst), std::vector<uint8_t>(16, 0x99));
}

}  // namespace
}  // namespace corvelle
