#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "show/InputRule.h"

namespace corvelle {
namespace {

// The Win32 message numbers the rules are asked about; the native build has no <windows.h>.
enum : uint32_t {
  WM_NULL = 0x0000,
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_PAINT = 0x000F,
  WM_ERASEBKGND = 0x0014,
  WM_ACTIVATEAPP = 0x001C,
  WM_NCACTIVATE = 0x0086,
  WM_NCXBUTTONDOWN = 0x00AB,
  WM_NCXBUTTONUP = 0x00AC,
  WM_NCXBUTTONDBLCLK = 0x00AD,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_SYSCHAR = 0x0106,
  WM_TIMER = 0x0113,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_MOUSEWHEEL = 0x020A,
  WM_XBUTTONDOWN = 0x020B,
  WM_XBUTTONUP = 0x020C,
  WM_XBUTTONDBLCLK = 0x020D,
  WM_MOUSEHWHEEL = 0x020E,
  WM_USER = 0x0400,
  WM_EFFECT_DONE = WM_USER + 292,  // the show's own, posted when a transition has ended
};

intptr_t At(uint32_t x, uint32_t y) {
  return static_cast<intptr_t>((y << 16) | (x & 0xFFFF));
}

struct MessageCase {
  const char* name;
  uint32_t message;
  bool ends;
};

class MessagesThatEndTheShow : public testing::TestWithParam<MessageCase> {};

TEST_P(MessagesThatEndTheShow, WhateverTheyCarry) {
  for (bool mouseMoveExit : {false, true})
    for (intptr_t lParam : {intptr_t{0}, At(500, 400), intptr_t{-1}})
      EXPECT_EQ(MessageEndsShow(GetParam().message, lParam, mouseMoveExit, 500, 400), GetParam().ends)
          << GetParam().name;
}

// clang-format off
#define CASE(message, ends) MessageCase{#message, message, ends}
// clang-format on

INSTANTIATE_TEST_SUITE_P(
    Table, MessagesThatEndTheShow,
    testing::Values(CASE(WM_KEYDOWN, true), CASE(WM_KEYUP, true), CASE(WM_SYSKEYDOWN, true), CASE(WM_SYSKEYUP, true),
                    CASE(WM_LBUTTONDOWN, true), CASE(WM_RBUTTONDOWN, true), CASE(WM_MBUTTONDOWN, true),
                    // The side buttons, in the client area and outside it, and their double clicks.
                    CASE(WM_XBUTTONDOWN, true), CASE(WM_XBUTTONDBLCLK, true), CASE(WM_NCXBUTTONDOWN, true),
                    CASE(WM_NCXBUTTONDBLCLK, true),
                    // Releases, double clicks, both wheels, characters, timers and paints do not.
                    CASE(WM_LBUTTONUP, false), CASE(WM_RBUTTONUP, false), CASE(WM_MBUTTONUP, false),
                    CASE(WM_XBUTTONUP, false), CASE(WM_NCXBUTTONUP, false), CASE(WM_LBUTTONDBLCLK, false),
                    CASE(WM_MOUSEWHEEL, false), CASE(WM_MOUSEHWHEEL, false), CASE(WM_CHAR, false),
                    CASE(WM_SYSCHAR, false), CASE(WM_TIMER, false), CASE(WM_PAINT, false), CASE(WM_ERASEBKGND, false),
                    CASE(WM_EFFECT_DONE, false), CASE(WM_NULL, false)),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });
#undef CASE

TEST(MessagesThatEndTheShow, ActivationMessagesAreLeftToTheActivationRule) {
  for (uint32_t m : {WM_ACTIVATE, WM_ACTIVATEAPP, WM_NCACTIVATE}) {
    EXPECT_TRUE(IsActivationMessage(m));
    EXPECT_FALSE(MessageEndsShow(m, 0, false, 0, 0)) << std::hex << m;
  }
  for (uint32_t m : {WM_NULL, WM_SETFOCUS, WM_KILLFOCUS, WM_KEYDOWN, WM_LBUTTONDOWN})
    EXPECT_FALSE(IsActivationMessage(m)) << std::hex << m;
}

struct ActivationCase {
  uint32_t message;
  uintptr_t wParam;
  bool endsWhenElsewhere;
};

class ActivationChange : public testing::TestWithParam<ActivationCase> {};

TEST_P(ActivationChange, EndsTheShowOnlyWhenTheActivationLeavesForAnotherProcess) {
  const ActivationCase& c = GetParam();
  EXPECT_EQ(ActivationEndsShow(c.message, c.wParam, TActivationTarget::Elsewhere), c.endsWhenElsewhere)
      << std::hex << c.message << " " << c.wParam;
  EXPECT_FALSE(ActivationEndsShow(c.message, c.wParam, TActivationTarget::ThisProcess))
      << std::hex << c.message << " " << c.wParam;
}

INSTANTIATE_TEST_SUITE_P(Table, ActivationChange,
                         testing::Values(
                             // WM_ACTIVATE: only the low word counts, WA_INACTIVE (0) leaves; WA_ACTIVE and
                             // WA_CLICKACTIVE arrive, minimised (high word) or not.
                             ActivationCase{WM_ACTIVATE, 0, true}, ActivationCase{WM_ACTIVATE, 0x00010000, true},
                             ActivationCase{WM_ACTIVATE, 1, false}, ActivationCase{WM_ACTIVATE, 2, false},
                             ActivationCase{WM_ACTIVATE, 0x00010001, false},
                             // WM_ACTIVATEAPP and WM_NCACTIVATE: FALSE leaves, anything else arrives.
                             ActivationCase{WM_ACTIVATEAPP, 0, true}, ActivationCase{WM_ACTIVATEAPP, 1, false},
                             ActivationCase{WM_NCACTIVATE, 0, true}, ActivationCase{WM_NCACTIVATE, 1, false},
                             // Nothing else is an activation change.
                             ActivationCase{WM_KEYDOWN, 0, false}, ActivationCase{WM_SETFOCUS, 0, false},
                             ActivationCase{WM_KILLFOCUS, 0, false}));

struct MoveCase {
  int32_t x, y;
  bool ends;
};

class MouseMoveWithExitOn : public testing::TestWithParam<MoveCase> {};

TEST_P(MouseMoveWithExitOn, EndsStrictlyBeyondFivePixelsOnEitherAxis) {
  EXPECT_EQ(MessageEndsShow(WM_MOUSEMOVE, At(static_cast<uint32_t>(GetParam().x), static_cast<uint32_t>(GetParam().y)),
                            true, 100, 200),
            GetParam().ends)
      << GetParam().x << "," << GetParam().y;
  // Without the setting no movement ends the show.
  EXPECT_FALSE(MessageEndsShow(
      WM_MOUSEMOVE, At(static_cast<uint32_t>(GetParam().x), static_cast<uint32_t>(GetParam().y)), false, 100, 200));
}

INSTANTIATE_TEST_SUITE_P(Table, MouseMoveWithExitOn,
                         testing::Values(MoveCase{100, 200, false}, MoveCase{105, 200, false}, MoveCase{95, 200, false},
                                         MoveCase{100, 205, false}, MoveCase{100, 195, false},
                                         MoveCase{105, 205, false}, MoveCase{106, 200, true}, MoveCase{94, 200, true},
                                         MoveCase{100, 206, true}, MoveCase{100, 194, true}, MoveCase{0, 0, true}));

TEST(MouseMove, CoordinatesAreTheUnsignedLowAndHighWords) {
  // A position left of the screen arrives as 0xFFFF: far away from a start at the origin,
  // and the upper half of a 64-bit lParam is ignored.
  EXPECT_TRUE(MessageEndsShow(WM_MOUSEMOVE, At(0xFFFF, 0), true, 0, 0));
  EXPECT_FALSE(MessageEndsShow(WM_MOUSEMOVE, static_cast<intptr_t>(0x7FFF000000030004LL), true, 0, 0));
  EXPECT_TRUE(MessageEndsShow(WM_MOUSEMOVE, At(65535, 65535), true, 65529, 65530));
  EXPECT_FALSE(MessageEndsShow(WM_MOUSEMOVE, At(65535, 65535), true, 65530, 65530));
}

// A move in a black window on another monitor: its client position plus the window's
// corner, measured from the start position in screen pixels.
struct OriginCase {
  const char* name;
  int32_t originX, originY;  // the black window's corner
  int32_t startX, startY;    // the pointer when the show started, on the screen
  uint32_t x, y;             // the move, in the window's client area
  bool ends;
};

class MouseMoveOnAnotherMonitor : public testing::TestWithParam<OriginCase> {};

TEST_P(MouseMoveOnAnotherMonitor, CountsFromTheStartPositionOnTheScreen) {
  const OriginCase& c = GetParam();
  EXPECT_EQ(MessageEndsShow(0x0200, At(c.x, c.y), true, c.startX, c.startY, c.originX, c.originY), c.ends);
  EXPECT_FALSE(MessageEndsShow(0x0200, At(c.x, c.y), false, c.startX, c.startY, c.originX, c.originY));
}

INSTANTIATE_TEST_SUITE_P(Table, MouseMoveOnAnotherMonitor,
                         testing::Values(OriginCase{"StillAtTheStart", 1280, 0, 1600, 400, 320, 400, false},
                                         OriginCase{"FivePixelsRight", 1280, 0, 1600, 400, 325, 400, false},
                                         OriginCase{"SixPixelsRight", 1280, 0, 1600, 400, 326, 400, true},
                                         OriginCase{"SixPixelsUp", 1280, 0, 1600, 400, 320, 394, true},
                                         // Started on the primary, the pointer comes over to the second monitor.
                                         OriginCase{"OverFromThePrimary", 1280, 0, 1278, 400, 0, 400, false},
                                         OriginCase{"FurtherOver", 1280, 0, 1278, 400, 4, 400, true},
                                         // A monitor left of and above the primary.
                                         OriginCase{"NegativeCornerStill", -1920, -200, -1000, 100, 920, 300, false},
                                         OriginCase{"NegativeCornerSixDown", -1920, -200, -1000, 100, 920, 306, true}),
                         [](const testing::TestParamInfo<OriginCase>& info) { return info.param.name; });

TEST(MouseMove, OnThePrimaryAfterStartingOnAnotherMonitor) {
  // The show's own window has its corner at the origin: its client position is the screen's.
  EXPECT_TRUE(MessageEndsShow(0x0200, At(1279, 400), true, 1600, 400));
  EXPECT_FALSE(MessageEndsShow(0x0200, At(1279, 400), true, 1281, 400));
}

}  // namespace
}  // namespace corvelle
