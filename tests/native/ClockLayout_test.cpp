#include <gtest/gtest.h>

#include "show/ClockLayout.h"

namespace corvelle {
namespace {

struct PositionCase {
  int32_t textWidth, frameWidth, frameHeight;
  TClockMetrics metrics;
  int32_t x, y;
};

class ClockPositionTable : public testing::TestWithParam<PositionCase> {};

TEST_P(ClockPositionTable, BoxFromTheRightUnlessTheTextIsWiderThenEndingAtTheEdge) {
  const PositionCase& c = GetParam();
  const TClockPosition at = ClockPosition(c.textWidth, c.frameWidth, c.frameHeight, c.metrics);
  EXPECT_EQ(at.X, c.x) << c.textWidth << " wide on " << c.frameWidth;
  EXPECT_EQ(at.Y, c.y) << c.textWidth << " wide on " << c.frameHeight;
}

constexpr TClockMetrics kDouble{70, 300, 70};

INSTANTIATE_TEST_SUITE_P(
    Table, ClockPositionTable,
    testing::Values(
        // A text that fits, up to exactly the box: 150 left of the right edge, as always.
        PositionCase{0, 1024, 768, kClockMetrics, 874, 733}, PositionCase{136, 1024, 768, kClockMetrics, 874, 733},
        PositionCase{150, 1024, 768, kClockMetrics, 874, 733},
        // Wider: it ends at the right edge.
        PositionCase{151, 1024, 768, kClockMetrics, 873, 733}, PositionCase{169, 1920, 1080, kClockMetrics, 1751, 1045},
        // A frame narrower than the box or the text: the left part falls off, never the right.
        PositionCase{100, 120, 30, kClockMetrics, -30, -5}, PositionCase{200, 160, 120, kClockMetrics, -40, 85},
        // Other figures, as a screen of another density would take them.
        PositionCase{290, 3840, 2160, kDouble, 3540, 2090}, PositionCase{338, 3840, 2160, kDouble, 3502, 2090},
        // Nothing wraps in 32 bits.
        PositionCase{INT32_MAX, -10, INT32_MIN, kClockMetrics, INT32_MIN, INT32_MIN}));

struct MetricsCase {
  int32_t dpi;
  TClockMetrics metrics;
};

class ScaledClockMetricsTable : public testing::TestWithParam<MetricsCase> {};

TEST_P(ScaledClockMetricsTable, EveryFigureScaledByDpiOver96) {
  const TClockMetrics m = ScaledClockMetrics(GetParam().dpi);
  EXPECT_EQ(m.FontHeight, GetParam().metrics.FontHeight);
  EXPECT_EQ(m.BoxWidth, GetParam().metrics.BoxWidth);
  EXPECT_EQ(m.BoxHeight, GetParam().metrics.BoxHeight);
}

// At 96 DPI the figures are today's; 35 x 1.25 = 43.75 and 35 x 1.5 = 52.5 round to 44 and 52,
// 150 x 1.25 = 187.5 to 188.
INSTANTIATE_TEST_SUITE_P(Table, ScaledClockMetricsTable,
                         testing::Values(MetricsCase{96, kClockMetrics}, MetricsCase{120, {44, 188, 44}},
                                         MetricsCase{144, {52, 225, 52}}, MetricsCase{192, kDouble}));

}  // namespace
}  // namespace corvelle
