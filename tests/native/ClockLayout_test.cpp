#include <gtest/gtest.h>

#include "show/ClockLayout.h"

namespace corvelle {
namespace {

struct PositionCase {
  int32_t textWidth, fittingWidth, frameWidth, frameHeight;
  TClockMetrics metrics;
  int32_t x, y;
};

class ClockPositionTable : public testing::TestWithParam<PositionCase> {};

TEST_P(ClockPositionTable, BoxFromTheRightUnlessTheTextIsWiderThenEndingWithTheMarginOfA24HourText) {
  const PositionCase& c = GetParam();
  const TClockPosition at = ClockPosition(c.textWidth, c.fittingWidth, c.frameWidth, c.frameHeight, c.metrics);
  EXPECT_EQ(at.X, c.x) << c.textWidth << " wide on " << c.frameWidth << ", a 24-hour text " << c.fittingWidth;
  EXPECT_EQ(at.Y, c.y) << c.textWidth << " wide on " << c.frameHeight;
}

constexpr TClockMetrics kDouble{70, 300, 70};

INSTANTIATE_TEST_SUITE_P(Table, ClockPositionTable,
                         testing::Values(
                             // A text that fits, up to exactly the box: 150 left of the right edge, whatever a
                             // 24-hour text measures.
                             PositionCase{0, 136, 1024, 768, kClockMetrics, 874, 733},
                             PositionCase{136, 136, 1024, 768, kClockMetrics, 874, 733},
                             PositionCase{150, 136, 1024, 768, kClockMetrics, 874, 733},
                             PositionCase{150, 0, 1024, 768, kClockMetrics, 874, 733},
                             // Wider: it ends as far from the edge as the 24-hour text does in the box (14 here).
                             PositionCase{151, 136, 1024, 768, kClockMetrics, 859, 733},
                             PositionCase{169, 136, 1920, 1080, kClockMetrics, 1737, 1045},
                             // A 24-hour text that fills or overflows the box leaves no margin: the edge.
                             PositionCase{169, 150, 1920, 1080, kClockMetrics, 1751, 1045},
                             PositionCase{169, 170, 1920, 1080, kClockMetrics, 1751, 1045},
                             // One that measures nothing leaves at most the whole box.
                             PositionCase{169, -5, 1920, 1080, kClockMetrics, 1601, 1045},
                             // A frame narrower than the box or the text: the left part falls off, never the right.
                             PositionCase{100, 136, 120, 30, kClockMetrics, -30, -5},
                             PositionCase{200, 136, 160, 120, kClockMetrics, -54, 85},
                             // Other figures, as a screen of another density would take them.
                             PositionCase{290, 272, 3840, 2160, kDouble, 3540, 2090},
                             PositionCase{338, 272, 3840, 2160, kDouble, 3474, 2090},
                             // Nothing wraps in 32 bits.
                             PositionCase{INT32_MAX, 0, -10, INT32_MIN, kClockMetrics, INT32_MIN, INT32_MIN},
                             PositionCase{INT32_MAX, INT32_MIN, INT32_MAX, 0, {35, INT32_MIN, 35}, 0, -35}));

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
