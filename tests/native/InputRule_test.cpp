#include <gtest/gtest.h>

#include "show/InputRule.h"

namespace corvelle {
namespace {

intptr_t At(uint32_t x, uint32_t y) {
  return static_cast<intptr_t>((y << 16) | (x & 0xFFFF));
}

struct MessageCase {
  uint32_t message;
  bool ends;
};

class MessagesThatEndTheShow : public testing::TestWithParam<MessageCase> {};

TEST_P(MessagesThatEndTheShow, WhateverTheyCarry) {
  for (bool mouseMoveExit : {false, true})
    for (intptr_t lParam : {intptr_t{0}, At(500, 400), intptr_t{-1}})
      EXPECT_EQ(MessageEndsShow(GetParam().message, lParam, mouseMoveExit, 500, 400), GetParam().ends)
          << std::hex << GetParam().message;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MessagesThatEndTheShow,
    testing::Values(
        MessageCase{0x0100, true}, MessageCase{0x0101, true}, MessageCase{0x0104, true}, MessageCase{0x0105, true},
        MessageCase{0x0201, true}, MessageCase{0x0204, true}, MessageCase{0x0207, true},
        // The side buttons, in the client area and outside it, and their double clicks.
        MessageCase{0x020B, true}, MessageCase{0x020D, true}, MessageCase{0x00AB, true}, MessageCase{0x00AD, true},
        // Releases, double clicks, both wheels, characters, timers and paints do not.
        MessageCase{0x0202, false}, MessageCase{0x0205, false}, MessageCase{0x0208, false}, MessageCase{0x020C, false},
        MessageCase{0x00AC, false}, MessageCase{0x0203, false}, MessageCase{0x020A, false}, MessageCase{0x020E, false},
        MessageCase{0x0102, false}, MessageCase{0x0106, false}, MessageCase{0x0113, false}, MessageCase{0x000F, false},
        MessageCase{0x0014, false}, MessageCase{0x0524, false}, MessageCase{0x0000, false}));

TEST(MessagesThatEndTheShow, ActivationMessagesAreLeftToTheActivationRule) {
  for (uint32_t m : {0x0006u, 0x001Cu, 0x0086u}) {
    EXPECT_TRUE(IsActivationMessage(m));
    EXPECT_FALSE(MessageEndsShow(m, 0, false, 0, 0)) << std::hex << m;
  }
  for (uint32_t m : {0x0000u, 0x0007u, 0x0008u, 0x0100u, 0x0201u})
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
                             ActivationCase{0x0006, 0, true}, ActivationCase{0x0006, 0x00010000, true},
                             ActivationCase{0x0006, 1, false}, ActivationCase{0x0006, 2, false},
                             ActivationCase{0x0006, 0x00010001, false},
                             // WM_ACTIVATEAPP and WM_NCACTIVATE: FALSE leaves, anything else arrives.
                             ActivationCase{0x001C, 0, true}, ActivationCase{0x001C, 1, false},
                             ActivationCase{0x0086, 0, true}, ActivationCase{0x0086, 1, false},
                             // Nothing else is an activation change.
                             ActivationCase{0x0100, 0, false}, ActivationCase{0x0007, 0, false},
                             ActivationCase{0x0008, 0, false}));

struct MoveCase {
  int32_t x, y;
  bool ends;
};

class MouseMoveWithExitOn : public testing::TestWithParam<MoveCase> {};

TEST_P(MouseMoveWithExitOn, EndsStrictlyBeyondFivePixelsOnEitherAxis) {
  EXPECT_EQ(MessageEndsShow(0x0200, At(static_cast<uint32_t>(GetParam().x), static_cast<uint32_t>(GetParam().y)), true,
                            100, 200),
            GetParam().ends)
      << GetParam().x << "," << GetParam().y;
  // Without the setting no movement ends the show.
  EXPECT_FALSE(MessageEndsShow(0x0200, At(static_cast<uint32_t>(GetParam().x), static_cast<uint32_t>(GetParam().y)),
                               false, 100, 200));
}

INSTANTIATE_TEST_SUITE_P(Table, MouseMoveWithExitOn,
                         testing::Values(MoveCase{100, 200, false}, MoveCase{105, 200, false}, MoveCase{95, 200, false},
                                         MoveCase{100, 205, false}, MoveCase{100, 195, false},
                                         MoveCase{105, 205, false}, MoveCase{106, 200, true}, MoveCase{94, 200, true},
                                         MoveCase{100, 206, true}, MoveCase{100, 194, true}, MoveCase{0, 0, true}));

TEST(MouseMove, CoordinatesAreTheUnsignedLowAndHighWords) {
  // A position left of the screen arrives as 0xFFFF: far away from a start at the origin,
  // and the upper half of a 64-bit lParam is ignored.
  EXPECT_TRUE(MessageEndsShow(0x0200, At(0xFFFF, 0), true, 0, 0));
  EXPECT_FALSE(MessageEndsShow(0x0200, static_cast<intptr_t>(0x7FFF000000030004LL), true, 0, 0));
  EXPECT_TRUE(MessageEndsShow(0x0200, At(65535, 65535), true, 65529, 65530));
  EXPECT_FALSE(MessageEndsShow(0x0200, At(65535, 65535), true, 65530, 65530));
}

}  // namespace
}  // namespace corvelle
