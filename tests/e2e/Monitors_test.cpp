// The real corvelle.scr /s on a desktop of two monitors: 1280 x 720, the primary, and
// 1024 x 768 to the right of it. These tests run in a session of their own (Xephyr with two
// Xinerama screens, Wine reading the layout from it), not in the ordinary e2e run.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Harness.h"

namespace corvelle::e2e {
namespace {

const Geometry kPrimary{0, 0, 1280, 720};
const Geometry kSecond{1280, 0, 1024, 768};

bool Same(const Geometry& a, const Geometry& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::vector<Geometry> ViewableShowWindows() {
  std::vector<Geometry> out;
  for (const XWindow& w : TopLevelWindows(kShowWindow))
    if (w.viewable) out.push_back(w.geometry);
  return out;
}

// One viewable show window covers each monitor exactly, whichever X lists first.
void ExpectAShowWindowOnEachMonitor() {
  const auto windows = ViewableShowWindows();
  ASSERT_EQ(windows.size(), 2u);
  const bool primaryFirst = Same(windows[0], kPrimary);
  EXPECT_TRUE(Same(windows[primaryFirst ? 0 : 1], kPrimary));
  EXPECT_TRUE(Same(windows[primaryFirst ? 1 : 0], kSecond));
}

bool AllBlack(const Screenshot& shot) {
  for (uint8_t b : shot.rgb)
    if (b) return false;
  return true;
}

class TwoMonitors : public WithIdleWineWindow {
 protected:
  void SetUp() override {
    const Screenshot shot = TakeScreenshot();
    ASSERT_EQ(shot.width, 2304) << "not the two-monitor desktop";
    RegDeleteSettings();
  }
  void TearDown() override { RegDeleteSettings(); }

  // The show, with the pointer at (x, y) when it starts; OtherMonitors stored when given.
  static std::unique_ptr<WineProcess> StartShow(const TSettings& settings, int x = 640, int y = 360,
                                                std::optional<uint32_t> otherMonitors = std::nullopt) {
    RegWriteSettings(settings);
    if (otherMonitors) RegWriteDWord("OtherMonitors", *otherMonitors);
    MovePointer(x, y);
    Sleep(200ms);
    return StartAndSettle({ScrPath(), "/s"}, kShowWindow);
  }
};

// Fast transitions, then every picture held for good.
TSettings OnePictureEach() {
  TSettings s;
  s.HideClock = true;
  s.ImageDuration = 0;
  s.EffectSpeed = 10;
  return s;
}

TEST_F(TwoMonitors, WithoutTheChoiceStoredEachMonitorShowsAPhotographOfItsOwnAtItsSize) {
  auto show = StartShow(OnePictureEach());
  ASSERT_NO_FATAL_FAILURE(ExpectAShowWindowOnEachMonitor());

  // After the first fast transitions each monitor holds a catalogue picture loaded at its own
  // size, the primary exactly as on one monitor, and never the same one.
  Sleep(3s);
  const Screenshot shot = TakeScreenshot();
  const int primary = MatchingPicture(Crop(shot, 0, 0, 1280, 720));
  const int second = MatchingPicture(Crop(shot, 1280, 0, 1024, 768));
  EXPECT_GE(primary, 1);
  EXPECT_GE(second, 0);
  EXPECT_NE(primary, second);
  if (const char* dir = std::getenv("CORVELLE_DOCS_DIR")) {
    // Below the smaller primary the root holds no monitor: grey, not undefined pixels.
    Screenshot docs = shot;
    for (int y = 720; y < docs.height; ++y)
      for (int x = 0; x < 1280; ++x) std::fill_n(&docs.rgb[(static_cast<size_t>(y) * docs.width + x) * 3], 3, 96);
    SaveJpeg(docs, std::string(dir) + "/show-two-monitors.jpg", 900);
  }
  Xdo("key Escape");
  ExpectEndsCleanly(*show, "Escape");
  EXPECT_TRUE(ViewableShowWindows().empty());
}

TEST_F(TwoMonitors, WithTheSamePictureBothMonitorsShowThePrimarysAtTheirOwnSizes) {
  auto show = StartShow(OnePictureEach(), 640, 360, 2);
  Sleep(3s);
  const Screenshot shot = TakeScreenshot();
  const int primary = MatchingPicture(Crop(shot, 0, 0, 1280, 720));
  EXPECT_GE(primary, 1);
  EXPECT_EQ(MatchingPicture(Crop(shot, 1280, 0, 1024, 768)), primary);
  Xdo("click 1");
  ExpectEndsCleanly(*show, "a click");
}

TEST_F(TwoMonitors, WithBlackChosenTheSecondMonitorIsCoveredInBlackAndThePrimaryShowsTheSlideShow) {
  auto show = StartShow(OnePictureEach(), 640, 360, 0);
  ASSERT_NO_FATAL_FAILURE(ExpectAShowWindowOnEachMonitor());

  // After the first fast transition the primary holds a catalogue picture at its own size,
  // exactly as on one monitor; the second monitor is black.
  Sleep(3s);
  const Screenshot shot = TakeScreenshot();
  EXPECT_GE(MatchingPicture(Crop(shot, 0, 0, 1280, 720)), 1);
  EXPECT_TRUE(AllBlack(Crop(shot, 1280, 0, 1024, 768)));
  Xdo("key Escape");
  ExpectEndsCleanly(*show, "Escape");
  EXPECT_TRUE(ViewableShowWindows().empty());
}

TEST_F(TwoMonitors, AKeyWithThePointerOnTheSecondMonitorEndsTheShow) {
  auto show = StartShow(TSettings{}, 1600, 400);
  Xdo("key a");
  ExpectEndsCleanly(*show, "a key");
}

class ClickOnTheSecondMonitor : public TwoMonitors, public testing::WithParamInterface<int> {};

TEST_P(ClickOnTheSecondMonitor, EndsTheShow) {
  auto show = StartShow(TSettings{});
  MovePointer(1800, 500);
  ExpectStillRunning(*show, "moving the pointer over to the second monitor");
  Xdo("click " + std::to_string(GetParam()));
  ExpectEndsCleanly(*show, "a click on the second monitor");
}

INSTANTIATE_TEST_SUITE_P(Buttons, ClickOnTheSecondMonitor, testing::Values(1, 3));

TEST_F(TwoMonitors, WithMouseMoveExitSixPixelsOnTheSecondMonitorEndTheShow) {
  TSettings s;
  s.MouseMoveExit = true;
  auto show = StartShow(s, 1600, 400);
  Xdo("mousemove_relative -- 5 0");
  ExpectStillRunning(*show, "5 pixels right");
  Xdo("mousemove_relative -- -5 -5");
  ExpectStillRunning(*show, "5 pixels up");
  Xdo("mousemove_relative -- 0 -1");
  ExpectEndsCleanly(*show, "6 pixels up");
}

TEST_F(TwoMonitors, WithMouseMoveExitCrossingToTheOtherMonitorIsAMovementLikeAnyOther) {
  TSettings s;
  s.MouseMoveExit = true;
  auto show = StartShow(s, 1277, 400);
  Xdo("mousemove_relative -- 5 0");  // to x = 1282, on the second monitor
  ExpectStillRunning(*show, "5 pixels right, over the edge");
  Xdo("mousemove_relative -- 1 0");
  ExpectEndsCleanly(*show, "6 pixels right");
}

}  // namespace
}  // namespace corvelle::e2e
