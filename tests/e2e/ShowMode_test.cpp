// The real corvelle.scr /s: what a person sees and does.
#include <gtest/gtest.h>

#include <memory>

#include "Harness.h"
#include "imaging/PictureLoader.h"
#include "imaging/formats/JpegDecoder.h"

namespace corvelle::e2e {
namespace {

class ShowMode : public WithIdleWineWindow {
 protected:
  void SetUp() override {
    RegDeleteSettings();
    MovePointer(512, 384);
    Sleep(200ms);
  }
  void TearDown() override { RegDeleteSettings(); }

  static std::unique_ptr<WineProcess> StartShow() { return StartAndSettle({ScrPath(), "/s"}, kShowWindow); }

  // The show's error box: a window titled like the show, narrower than the screen; empty if
  // none comes up within 30 s.
  static std::string FindErrorBox(int screenWidth) {
    for (const auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end; Sleep(100ms))
      for (const std::string& window : FindWindows(kShowWindow))
        if (WindowGeometry(window).width < screenWidth) return window;
    return {};
  }
  // A click on the box's one button, OK, centred at its bottom, closes it.
  static void CloseErrorBox(const std::string& box) {
    const Geometry g = WindowGeometry(box);
    MovePointer(g.x + g.width / 2 + 3, g.y + g.height - 21);
    Sleep(50ms);
    MovePointer(g.x + g.width / 2, g.y + g.height - 24);
    Sleep(100ms);
    Xdo("click 1");
    for (int tries = 0; FindWindows(kShowWindow).size() > 1 && tries < 50; ++tries) Sleep(100ms);
    EXPECT_EQ(FindWindows(kShowWindow).size(), 1u) << "the box did not close";
  }
};

TEST_F(ShowMode, WindowCoversTheWholeScreen) {
  auto show = StartShow();
  const auto windows = FindWindows(kShowWindow);
  ASSERT_EQ(windows.size(), 1u);
  const Geometry g = WindowGeometry(windows[0]);
  const Screenshot shot = TakeScreenshot();
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  EXPECT_EQ(g.width, shot.width);
  EXPECT_EQ(g.height, shot.height);
  // On one monitor the show has no other window on the screen.
  int viewable = 0;
  for (const XWindow& w : TopLevelWindows(kShowWindow)) viewable += w.viewable;
  EXPECT_EQ(viewable, 1);
  Xdo("key Escape");
  ExpectEndsCleanly(*show, "Escape");
}

class ShowEndsOn : public ShowMode, public testing::WithParamInterface<const char*> {};

TEST_P(ShowEndsOn, InputEndsTheShowWithExitCodeZero) {
  auto show = StartShow();
  Xdo(GetParam());
  ExpectEndsCleanly(*show, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Input, ShowEndsOn,
                         testing::Values("key a", "key space", "key alt+Tab", "click 1", "click 2", "click 3",
                                         // the side buttons, back and forward
                                         "click 8", "click 9"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* c = info.param; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST_F(ShowMode, NeitherWheelEndsTheShow) {
  auto show = StartShow();
  Xdo("click 4");
  Xdo("click 5");
  ExpectStillRunning(*show, "the wheel");
  // Buttons 6 and 7 are the horizontal wheel.
  Xdo("click 6");
  Xdo("click 7");
  ExpectStillRunning(*show, "the horizontal wheel");
  Xdo("key Return");
  ExpectEndsCleanly(*show, "Return");
}

TEST_F(ShowMode, WithMouseMoveExitFivePixelsKeepItRunningAndSixEndIt) {
  TSettings settings;
  settings.MouseMoveExit = true;
  RegWriteSettings(settings);
  auto show = StartShow();
  Xdo("mousemove_relative -- 5 0");
  ExpectStillRunning(*show, "5 pixels right");
  Xdo("mousemove_relative -- -5 5");
  ExpectStillRunning(*show, "5 pixels down");
  Xdo("mousemove_relative -- 0 -10");
  ExpectStillRunning(*show, "5 pixels up");
  Xdo("mousemove_relative -- 0 -1");
  ExpectEndsCleanly(*show, "6 pixels up");
}

TEST_F(ShowMode, WithMouseMoveExitSmallMovesThatAddUpEndIt) {
  TSettings settings;
  settings.MouseMoveExit = true;
  RegWriteSettings(settings);
  auto show = StartShow();
  Xdo("mousemove_relative -- 3 0");
  ExpectStillRunning(*show, "3 pixels");
  Xdo("mousemove_relative -- 3 0");
  ExpectEndsCleanly(*show, "3 + 3 pixels");
}

TEST_F(ShowMode, WithoutMouseMoveExitNoMovementEndsIt) {
  RegWriteSettings(TSettings{});
  auto show = StartShow();
  Xdo("mousemove_relative -- 200 150");
  Xdo("mousemove_relative -- -400 -300");
  ExpectStillRunning(*show, "moving the mouse");
  Xdo("key a");
  ExpectEndsCleanly(*show, "a key");
}

TEST_F(ShowMode, AnotherWindowTakingTheFocusEndsIt) {
  auto show = StartShow();
  WineProcess focus({TestHostPath(), "focus", "0"});
  ExpectEndsCleanly(*show, "another window came to the front");
}

TEST_F(ShowMode, ItsOwnErrorBoxDoesNotEndItAndAKeyAfterTheBoxIsClosedDoes) {
  TSettings settings;
  settings.ImageDuration = 1;
  settings.EffectSpeed = 10;
  settings.HideClock = true;  // nothing moves on the screen but what the show changes
  RegWriteSettings(settings);
  WineProcess show({FailingLoadPath(), "/s"});
  ASSERT_TRUE(WaitForWindow(kShowWindow, 30s)) << "the show's window did not appear";
  const int screenWidth = TakeScreenshot().width;

  // The first change of picture fails; the error box, titled like the show, comes up over it.
  const std::string box = FindErrorBox(screenWidth);
  ASSERT_FALSE(box.empty()) << "no error box came up";
  ExpectStillRunning(show, "its own error box took the activation");
  EXPECT_EQ(FindWindows(kShowWindow).size(), 2u) << "the show's window and the box";
  const Screenshot behind = TakeScreenshot();
  Sleep(1000ms);
  EXPECT_TRUE(behind.rgb == TakeScreenshot().rgb) << "the show does not stand still behind the box";

  CloseErrorBox(box);
  ExpectStillRunning(show, "the box was closed");
  EXPECT_EQ(FindWindows(kShowWindow).size(), 1u) << "the show's window is gone";

  Xdo("key a");
  ExpectEndsCleanly(show, "a key after the box was closed");
}

// The picture the first transition brings in cannot be loaded: the show still comes up over
// the whole screen, with picture 0 on it and the error box over it, and goes on once the box
// is closed. (Before, the window never appeared and closing the box ended the program.)
TEST_F(ShowMode, AFailedFirstChangeLeavesPictureZeroOnScreenUnderTheErrorBox) {
  TSettings settings;
  settings.HideClock = true;
  RegWriteSettings(settings);
  WineProcess show({FailingFirstLoadPath(), "/s"});
  ASSERT_TRUE(WaitForWindow(kShowWindow, 30s)) << "the show's window did not appear";
  const Screenshot first = TakeScreenshot();
  const std::string box = FindErrorBox(first.width);
  ASSERT_FALSE(box.empty()) << "no error box came up";
  int covering = 0;
  for (const XWindow& w : TopLevelWindows(kShowWindow))
    covering += w.viewable && w.geometry.x == 0 && w.geometry.y == 0 && w.geometry.width == first.width &&
                w.geometry.height == first.height;
  EXPECT_EQ(covering, 1) << "the show's window covers the screen under the box";
  ExpectStillRunning(show, "the error box came up");

  CloseErrorBox(box);
  ExpectStillRunning(show, "the box was closed");
  TFastDIB zero;
  zero.Allocate(first.width, first.height, 32);
  {
    TJpegFriend decoder;
    TFastDIB decodeBuffer;
    LoadPicture(0, zero, decoder, decodeBuffer);
  }
  EXPECT_TRUE(TakeScreenshot().rgb == FrameRgb(zero)) << "picture 0 is on screen";
  Xdo("key a");
  ExpectEndsCleanly(show, "a key after the box was closed");
}

class PreviewWithoutHost : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(PreviewWithoutHost, EndsAtOnceWithCodeZeroAndNoWindow) {
  std::vector<std::string> args{ScrPath()};
  args.insert(args.end(), GetParam().begin(), GetParam().end());
  WineProcess preview(args);
  EXPECT_EQ(preview.WaitExit(20s), std::optional<int>(0));
  EXPECT_TRUE(FindWindows(kShowWindow).empty());
  EXPECT_TRUE(FindWindows("PreviewScrsaver").empty());
}

INSTANTIATE_TEST_SUITE_P(CommandLines, PreviewWithoutHost,
                         testing::Values(std::vector<std::string>{"/p"}, std::vector<std::string>{"/p", "abc"},
                                         std::vector<std::string>{"/p", "12x"}));

}  // namespace
}  // namespace corvelle::e2e
