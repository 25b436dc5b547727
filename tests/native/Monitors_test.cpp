#include <gtest/gtest.h>

#include "show/Monitors.h"

namespace corvelle {
namespace {

struct LayoutCase {
  const char* name;
  std::vector<TMonitor> monitors;
  std::vector<TScreenRect> black;
};

class BlackWindowLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(BlackWindowLayout, CoversEveryMonitorButThePrimary) {
  EXPECT_EQ(BlackWindowRects(GetParam().monitors), GetParam().black);
}

const TScreenRect kPrimary{0, 0, 1280, 720};

INSTANTIATE_TEST_SUITE_P(
    Table, BlackWindowLayout,
    testing::Values(
        LayoutCase{"OneMonitor", {{kPrimary, true}}, {}}, LayoutCase{"NoMonitorAtAll", {}, {}},
        LayoutCase{"SecondOnTheRight", {{kPrimary, true}, {{1280, 0, 2304, 768}, false}}, {{1280, 0, 2304, 768}}},
        // Listed before the primary, left of it and above it: negative coordinates.
        LayoutCase{"LeftAndAbove",
                   {{{-1920, -200, 0, 880}, false}, {kPrimary, true}, {{0, -1080, 1920, 0}, false}},
                   {{-1920, -200, 0, 880}, {0, -1080, 1920, 0}}},
        LayoutCase{"ThreeInARow",
                   {{kPrimary, true}, {{1280, 0, 2560, 720}, false}, {{2560, 0, 3840, 720}, false}},
                   {{1280, 0, 2560, 720}, {2560, 0, 3840, 720}}},
        // A monitor that mirrors the primary is covered by the show itself.
        LayoutCase{"MirrorOfThePrimary", {{kPrimary, true}, {kPrimary, false}}, {}},
        LayoutCase{"SameSecondTwice",
                   {{kPrimary, true}, {{1280, 0, 2304, 768}, false}, {{1280, 0, 2304, 768}, false}},
                   {{1280, 0, 2304, 768}}},
        LayoutCase{"EmptyRectangle", {{kPrimary, true}, {{1280, 0, 1280, 768}, false}}, {}},
        // Without a primary flag, the monitor at the origin is the primary.
        LayoutCase{"NoPrimaryFlag", {{{1280, 0, 2304, 768}, false}, {kPrimary, false}}, {{1280, 0, 2304, 768}}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

}  // namespace
}  // namespace corvelle
