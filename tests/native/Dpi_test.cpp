#include <gtest/gtest.h>

#include "base/DpiScale.h"

namespace corvelle {
namespace {

struct ScaleCase {
  int32_t value, dpi, scaled;
};

class ScaleForDpiTable : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleForDpiTable, RoundsToTheNearestWithHalvesToEven) {
  const ScaleCase& c = GetParam();
  EXPECT_EQ(ScaleForDpi(c.value, c.dpi), c.scaled) << c.value << " at " << c.dpi;
}

INSTANTIATE_TEST_SUITE_P(Table, ScaleForDpiTable,
                         testing::Values(
                             // At 96 DPI (and for a DPI that means nothing) every figure stays what it is.
                             ScaleCase{150, 96, 150}, ScaleCase{35, 96, 35}, ScaleCase{-12, 96, -12},
                             ScaleCase{513, 0, 513}, ScaleCase{513, -5, 513},
                             // 125 %: 150 x 1.25 = 187.5 goes to the even 188, 35 x 1.25 = 43.75 to 44.
                             ScaleCase{150, 120, 188}, ScaleCase{35, 120, 44}, ScaleCase{-12, 120, -15},
                             ScaleCase{75, 120, 94},
                             // 150 %: 35 x 1.5 = 52.5 goes to 52, 25 x 1.5 = 37.5 to 38, 75 x 1.5 = 112.5 to 112.
                             ScaleCase{35, 144, 52}, ScaleCase{25, 144, 38}, ScaleCase{75, 144, 112},
                             ScaleCase{150, 144, 225}, ScaleCase{513, 144, 770}, ScaleCase{432, 144, 648},
                             ScaleCase{-12, 144, -18}, ScaleCase{-7, 144, -10}, ScaleCase{-5, 144, -8},
                             // 200 %: exact doubles.
                             ScaleCase{35, 192, 70}, ScaleCase{150, 192, 300}, ScaleCase{-12, 192, -24},
                             ScaleCase{0, 192, 0},
                             // 175 % and a figure near the limit of 32 bits.
                             ScaleCase{15, 168, 26}, ScaleCase{1000000000, 192, 2000000000}));

}  // namespace
}  // namespace corvelle
