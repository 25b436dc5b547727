// The real corvelle.scr /c: the settings dialog as a person uses it, with the mouse and the
// keyboard, and what it leaves in the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Harness.h"

namespace corvelle::e2e {
namespace {

constexpr const char* kDialog = "Corvelle Screensaver 1.0 Configuration";
constexpr int kClientWidth = 513, kClientHeight = 504;

// Client-area positions of the controls used here (group box position + control position +
// a point inside it).
constexpr int kOkX = 168 + 37, kOkY = 464 + 12;
constexpr int kCloseX = 272 + 37, kCloseY = 464 + 12;
constexpr int kHideClockX = 272 + 32 + 6, kHideClockY = 88 + 32 + 8;
constexpr int kBrowseX = 8 + 416 + 37, kBrowseY = 328 + 41 + 12;
// The duration field's up and down buttons: the right 15 pixels of the field's client area,
// inside its 2-pixel frame.
constexpr int kSpinLeft = 96 + 145 + 41 - 2 - 15, kSpinTop = 8 + 21 + 2, kSpinWidth = 15, kSpinHeight = 24 - 4;

class ConfigMode : public testing::Test {
 protected:
  void SetUp() override { RegDeleteSettings(); }
  void TearDown() override { RegDeleteSettings(); }

  // A null mode starts the program with no argument at all.
  std::unique_ptr<WineProcess> StartDialog(const char* mode = "/c") {
    std::vector<std::string> args{ScrPath()};
    if (mode) args.push_back(mode);
    auto dialog = StartAndSettle(args, kDialog);
    const auto windows = FindWindows(kDialog);
    if (!windows.empty()) {
      // The window's frame is the same width on the left, the right and the bottom.
      const Geometry g = WindowGeometry(windows[0]);
      const int border = (g.width - kClientWidth) / 2;
      clientX_ = g.x + border;
      clientY_ = g.y + g.height - kClientHeight - border;
    }
    return dialog;
  }
  void ClickAt(int x, int y) {
    // Two moves, so that Wine sees motion even when the pointer already stood at the target
    // (it does not learn of a position taken while none of its windows was up).
    MovePointer(clientX_ + x + 3, clientY_ + y + 3);
    Sleep(50ms);
    MovePointer(clientX_ + x, clientY_ + y);
    Sleep(100ms);
    Xdo("click 1");
    Sleep(200ms);
  }
  static void ExpectStored(const TSettings& expected) {
    for (const TSettingField& f : kSettingFields)
      EXPECT_EQ(RegGetDWord(f.Name), std::optional<uint32_t>(StoredValue(expected, f))) << f.Name;
  }
  static void ExpectNothingStored() {
    for (const TSettingField& f : kSettingFields) EXPECT_EQ(RegGetDWord(f.Name), std::nullopt) << f.Name;
  }

  int clientX_ = 0, clientY_ = 0;
};

TEST_F(ConfigMode, EnterOnTheFocusedOkStoresAllSevenDefaults) {
  auto dialog = StartDialog();
  Xdo("key Return");
  ExpectEndsCleanly(*dialog, "Return");
  ExpectStored(TSettings{});
}

TEST_F(ConfigMode, StoredValuesOutOfRangeAreStoredInRangeByAClickOnOk) {
  TSettings stored;
  stored.ImageDuration = 100;
  stored.EffectSpeed = -3;
  RegWriteSettings(stored);
  auto dialog = StartDialog();
  ClickAt(kOkX, kOkY);
  ExpectEndsCleanly(*dialog, "a click on OK");
  TSettings expected = stored;
  expected.ImageDuration = 60;
  expected.EffectSpeed = 0;
  ExpectStored(expected);
}

TEST_F(ConfigMode, ADurationTypedBeyondTheRangeIsStoredAtItsBound) {
  auto dialog = StartDialog();
  // OK, Close, Visit..., the slider, the duration field, which selects its text.
  Xdo("key Tab Tab Tab Tab");
  Xdo("type 99");
  ClickAt(kOkX, kOkY);
  ExpectEndsCleanly(*dialog, "a click on OK");
  TSettings expected;
  expected.ImageDuration = 60;
  ExpectStored(expected);
}

TEST_F(ConfigMode, TheSliderMovedByTheKeyboardIsStoredAtItsLastPosition) {
  auto dialog = StartDialog();
  Xdo("key Tab Tab Tab");
  Xdo("key Right Right Right");
  ClickAt(kOkX, kOkY);
  ExpectEndsCleanly(*dialog, "a click on OK");
  TSettings expected;
  expected.EffectSpeed = 8;
  ExpectStored(expected);
}

TEST_F(ConfigMode, ArrowKeysMoveTheFocusSpaceTogglesTheFocusedBoxAndEnterPressesOk) {
  auto dialog = StartDialog();
  // From OK: Up to "Add..." (past "Remove", disabled without a folder) and the folders' list,
  // which keeps its arrows; Shift+Tab to the caption's box, Up to the other monitors' list,
  // Shift+Tab to the proportions' box, Up back to "Browse..." and the path field, which keeps
  // its arrows; Shift+Tab past the pictures group's checked choice to "Exit on mouse move";
  // Left, back to "Hide clock"; Down and Right, on to "Exit on mouse move" and the built-in
  // choice; Tab through the group around to OK.
  Xdo("key Up Up shift+Tab Up shift+Tab Up Up shift+Tab shift+Tab space Left space Down Right");
  Xdo("key Tab Tab Tab Tab Tab Tab Tab Tab Return");
  ExpectEndsCleanly(*dialog, "Return on OK");
  TSettings expected;
  expected.HideClock = true;
  expected.MouseMoveExit = true;
  ExpectStored(expected);
}

TEST_F(ConfigMode, TheSliderAndTheDurationFieldKeepTheirArrowKeys) {
  auto dialog = StartDialog();
  // Down from OK: Close, Visit..., the slider, which takes Right twice; Tab to the duration
  // field, which steps on Up and moves its caret on Left and Right; back to OK.
  Xdo("key Down Down Down Right Right Tab Up Left Up Right");
  Xdo("key shift+Tab shift+Tab shift+Tab shift+Tab Return");
  ExpectEndsCleanly(*dialog, "Return on OK");
  TSettings expected;
  expected.EffectSpeed = 7;
  expected.ImageDuration = 6;
  ExpectStored(expected);
}

TEST_F(ConfigMode, EscapeDoesNothing) {
  auto dialog = StartDialog();
  Xdo("key Escape");
  ExpectStillRunning(*dialog, "Escape");
  Xdo("key alt+F4");
  ExpectEndsCleanly(*dialog, "Alt+F4");
  ExpectNothingStored();
}

TEST_F(ConfigMode, TheDurationFieldsButtonsStayDrawnAfterItHadTheFocusAndAfterTheFolderPicker) {
  auto dialog = StartDialog();
  const auto buttons = [&] {
    Sleep(700ms);  // let every window paint
    return Crop(TakeScreenshot(), clientX_ + kSpinLeft, clientY_ + kSpinTop, kSpinWidth, kSpinHeight).rgb;
  };
  const std::vector<uint8_t> opened = buttons();
  // The arrows are there to begin with: dark pixels on the light buttons.
  EXPECT_NE(std::count_if(opened.begin(), opened.end(), [](uint8_t v) { return v < 0x70; }), 0);
  // OK, Close, Visit..., the slider, the duration field.
  Xdo("key Tab Tab Tab Tab");
  EXPECT_TRUE(buttons() == opened) << "while the field has the focus";
  Xdo("key Tab");
  EXPECT_TRUE(buttons() == opened) << "once the focus has left it";
  Xdo("key shift+Tab");
  ClickAt(kBrowseX, kBrowseY);
  ASSERT_TRUE(WaitForWindow("Select Folder", 30s)) << "the folder picker did not open";
  Sleep(1000ms);
  Xdo("key Escape");
  for (int i = 0; i < 50 && !FindWindows("Select Folder").empty(); ++i) Sleep(100ms);
  EXPECT_TRUE(buttons() == opened) << "after the folder picker closed";
  Xdo("key alt+F4");
  ExpectEndsCleanly(*dialog, "Alt+F4");
  ExpectNothingStored();
}

class ConfigModeClosed : public ConfigMode, public testing::WithParamInterface<bool> {};

TEST_P(ConfigModeClosed, ClosingStoresNothingAndTheNextRunShowsTheStoredValues) {
  TSettings stored;
  stored.ImageDuration = 25;
  stored.EffectSpeed = 2;
  stored.RotozoomEnabled = false;
  RegWriteSettings(stored);
  {
    auto dialog = StartDialog();
    ClickAt(kHideClockX, kHideClockY);
    // From "Hide clock" on: "Exit on mouse move", OK, Close, Visit..., the slider.
    Xdo("key Tab Tab Tab Tab Tab Right Right");
    if (GetParam()) {
      ClickAt(kCloseX, kCloseY);
    } else {
      Xdo("key alt+F4");
    }
    ExpectEndsCleanly(*dialog, GetParam() ? "Close" : "Alt+F4");
    ExpectStored(stored);
  }
  // What the next run shows is what its OK stores.
  auto dialog = StartDialog();
  Xdo("key Return");
  ExpectEndsCleanly(*dialog, "Return");
  ExpectStored(stored);
}

INSTANTIATE_TEST_SUITE_P(Ways, ConfigModeClosed, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return info.param ? std::string("CloseButton") : std::string("AltF4");
});

class ConfigModeCommandLine : public ConfigMode, public testing::WithParamInterface<const char*> {};

TEST_P(ConfigModeCommandLine, OpensTheDialog) {
  auto dialog = StartDialog(GetParam());
  EXPECT_EQ(FindWindows(kDialog).size(), 1u);
  Xdo("key alt+F4");
  ExpectEndsCleanly(*dialog, "Alt+F4");
}

// No argument is how Explorer's "Configure" asks for the settings.
INSTANTIATE_TEST_SUITE_P(Forms, ConfigModeCommandLine, testing::Values("/c", "/C", "/c:1234", nullptr));

// The dialog as it opens, at its exact client size; with CORVELLE_DOCS_DIR set it is saved
// there for the README.
TEST_F(ConfigMode, ScreenshotOfTheClientArea) {
  auto dialog = StartDialog();
  const Screenshot screen = TakeScreenshot();
  ASSERT_LE(clientX_ + kClientWidth, screen.width);
  ASSERT_LE(clientY_ + kClientHeight, screen.height);
  Screenshot client;
  client.width = kClientWidth;
  client.height = kClientHeight;
  for (int y = 0; y < kClientHeight; ++y)
    for (int x = 0; x < kClientWidth; ++x) {
      const uint8_t* p = screen.Pixel(clientX_ + x, clientY_ + y);
      client.rgb.insert(client.rgb.end(), p, p + 3);
    }
  auto same = [&](int x1, int y1, int x2, int y2) {
    return std::equal(client.Pixel(x1, y1), client.Pixel(x1, y1) + 3, client.Pixel(x2, y2));
  };
  // The crop is the client area exactly: the picture's frame starts at 7, 7.
  EXPECT_TRUE(same(300, 360, 6, 40)) << "background left of the frame";
  EXPECT_FALSE(same(300, 360, 7, 40)) << "the frame's left edge";
  EXPECT_TRUE(same(7, 40, 40, 7)) << "the frame's shadow edges";
  EXPECT_TRUE(same(300, 360, 0, 0) && same(300, 360, 512, 431)) << "background in the corners";

  if (const char* dir = std::getenv("CORVELLE_DOCS_DIR")) SavePng(client, std::string(dir) + "/dialog.png");
  Xdo("key alt+F4");
  ExpectEndsCleanly(*dialog, "Alt+F4");
}

}  // namespace
}  // namespace corvelle::e2e
