// The input rule of the show: which queued messages end it.
#pragma once

#include <cstdint>

namespace corvelle {

// Messages that end the show whatever they carry: activation changes, every key press and
// release (Alt combinations included) and every button press: left, right, middle and the
// side buttons (back and forward), whose double clicks are presses too.
inline constexpr uint32_t kMessagesEndingShow[] = {
    0x0006,  // WM_ACTIVATE
    0x001C,  // WM_ACTIVATEAPP
    0x0086,  // WM_NCACTIVATE
    0x0100,  // WM_KEYDOWN
    0x0101,  // WM_KEYUP
    0x0104,  // WM_SYSKEYDOWN
    0x0105,  // WM_SYSKEYUP
    0x0201,  // WM_LBUTTONDOWN
    0x0204,  // WM_RBUTTONDOWN
    0x0207,  // WM_MBUTTONDOWN
    0x020B,  // WM_XBUTTONDOWN
    0x020D,  // WM_XBUTTONDBLCLK
    0x00AB,  // WM_NCXBUTTONDOWN
    0x00AD,  // WM_NCXBUTTONDBLCLK
};
inline constexpr uint32_t kMouseMoveMessage = 0x0200;  // WM_MOUSEMOVE

// True when a queued message with number `message` and parameter `lParam` ends the show.
// A mouse move counts only with `mouseMoveExit`, and only when the position (the low and
// high 16 bits of lParam, unsigned) lies strictly more than 5 pixels from the start position
// on either axis.
bool MessageEndsShow(uint32_t message, intptr_t lParam, bool mouseMoveExit, int32_t startX, int32_t startY);

}  // namespace corvelle
