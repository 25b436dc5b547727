#include <gtest/gtest.h>

#include <climits>

#include "base/Random.h"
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

// With a show on every monitor: the primary's first, then the others as the black windows go.
struct ShowCase {
  const char* name;
  std::vector<TMonitor> monitors;
  std::vector<TScreenRect> shows;
};

class ShowLayout : public testing::TestWithParam<ShowCase> {};

TEST_P(ShowLayout, PrimaryFirstThenTheOthersInOrder) {
  EXPECT_EQ(ShowRects(GetParam().monitors), GetParam().shows);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShowLayout,
    testing::Values(
        ShowCase{"OneMonitor", {{kPrimary, true}}, {kPrimary}}, ShowCase{"NoMonitorAtAll", {}, {}},
        ShowCase{
            "PrimaryListedLast", {{{1280, 0, 2304, 768}, false}, {kPrimary, true}}, {kPrimary, {1280, 0, 2304, 768}}},
        ShowCase{"LeftAndAboveNegative",
                 {{{-1920, -200, 0, 880}, false}, {kPrimary, true}, {{0, -1080, 1920, 0}, false}},
                 {kPrimary, {-1920, -200, 0, 880}, {0, -1080, 1920, 0}}},
        ShowCase{"MirrorAndDuplicate",
                 {{kPrimary, true}, {kPrimary, false}, {{1280, 0, 2304, 768}, false}, {{1280, 0, 2304, 768}, false}},
                 {kPrimary, {1280, 0, 2304, 768}}},
        ShowCase{"NoPrimaryFlag", {{{1280, 0, 2304, 768}, false}, {kPrimary, false}}, {kPrimary, {1280, 0, 2304, 768}}},
        // No monitor holds the origin and none is flagged: every monitor gets a show all the same.
        ShowCase{"NoPrimaryAtAll",
                 {{{100, 0, 1380, 720}, false}, {{1380, 0, 2404, 768}, false}},
                 {{100, 0, 1380, 720}, {1380, 0, 2404, 768}}}),
    [](const testing::TestParamInfo<ShowCase>& info) { return info.param.name; });

TEST(StaggeredChangeDelay, SpreadsTheChangesEvenlyOverOneDuration) {
  const struct {
    int32_t index, shows, duration, delay;
  } cases[] = {
      {0, 1, 4000, 0},    {0, 2, 4000, 0},      {1, 2, 4000, 2000}, {1, 3, 4000, 1333},
      {2, 3, 4000, 2666}, {3, 4, 60000, 45000}, {1, 2, 0, 0},       {2, 2, 4000, 0},
      {-1, 2, 4000, 0},   {1, 0, 4000, 0},      {1, 2, -5, 0},      {7, 8, INT32_MAX, 1879048191},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StaggeredChangeDelay(c.index, c.shows, c.duration), c.delay)
        << c.index << " of " << c.shows << " over " << c.duration;
}

// Deterministic stand-ins for the generator: the first and the last of what is offered.
int32_t First(int32_t) {
  return 0;
}
int32_t Last(int32_t n) {
  return n - 1;
}

TEST(DrawPictureForMonitor, NeverTheCurrentNorAnotherMonitorsPictureWhileOneIsLeft) {
  const struct {
    const char* what;
    int32_t count, current;
    std::vector<int32_t> taken;
    int32_t first, last;
  } cases[] = {
      {"the primary on 0, the second starting", 30, -1, {0}, 1, 29},
      {"three monitors", 30, 5, {0, 1, 29}, 2, 28},
      {"every other picture taken: any but the current", 3, 0, {1, 2}, 1, 2},
      {"two pictures, the other taken", 2, 1, {0}, 0, 0},
      {"one picture", 1, 0, {0}, 0, 0},
      {"no picture", 0, -1, {}, -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DrawPictureForMonitor(c.count, c.current, c.taken, First), c.first) << c.what;
    EXPECT_EQ(DrawPictureForMonitor(c.count, c.current, c.taken, Last), c.last) << c.what;
  }
}

// Over many draws with the real generator, two monitors never meet on one picture and every
// free picture comes up.
TEST(DrawPictureForMonitor, WithTheGeneratorEveryFreePictureComesUpAndNoTakenOne) {
  RandSeed(7);
  std::vector<int> seen(30, 0);
  for (int draw = 0; draw < 3000; ++draw) {
    const int32_t picture = DrawPictureForMonitor(30, 4, {0, 9}, Random);
    ASSERT_TRUE(picture >= 0 && picture < 30);
    ++seen[static_cast<size_t>(picture)];
  }
  for (int32_t i = 0; i < 30; ++i)
    if (i == 0 || i == 4 || i == 9)
      EXPECT_EQ(seen[static_cast<size_t>(i)], 0) << i;
    else
      EXPECT_GT(seen[static_cast<size_t>(i)], 0) << i;
}

}  // namespace
}  // namespace corvelle
