// The input rule of the show: which queued messages end it.
#pragma once

#include <cstdint>

namespace corvelle {

// Messages that end the show whatever they carry: every key press and release (Alt
// combinations included) and every button press: left, right, middle and the side buttons
// (back and forward), whose double clicks are presses too.
inline constexpr uint32_t kMessagesEndingShow[] = {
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
// A mouse move counts only with `mouseMoveExit`, and only when the position lies strictly
// more than 5 pixels from the start position on either axis. The position is the low and
// high 16 bits of lParam, unsigned, in the client area of the window the message is for,
// plus that client area's screen origin: (0, 0) for the show's own window, which covers the
// primary monitor from the origin, and a black window's corner on any other monitor.
// Activation messages are not decided here: see below.
bool MessageEndsShow(uint32_t message, intptr_t lParam, bool mouseMoveExit, int32_t startX, int32_t startY,
                     int32_t originX = 0, int32_t originY = 0);

// The messages of an activation change. Each names where the activation goes: WM_ACTIVATE
// and WM_NCACTIVATE the window (lParam), WM_ACTIVATEAPP the thread (lParam).
inline constexpr uint32_t kActivationMessages[] = {
    0x0006,  // WM_ACTIVATE: the low word of wParam is 0 (WA_INACTIVE) when it leaves
    0x001C,  // WM_ACTIVATEAPP: wParam is 0 when it leaves
    0x0086,  // WM_NCACTIVATE: wParam is 0 when it leaves
};
bool IsActivationMessage(uint32_t message);

// Where an activation change takes the activation: to a window or thread of the show's own
// process (its error box, its other windows), or anywhere else, nowhere included.
enum class TActivationTarget { ThisProcess, Elsewhere };

// True when an activation message tells that the activation leaves for another process: only
// that ends the show. The show's own error box taking it, or the show taking it back, does not.
bool ActivationEndsShow(uint32_t message, uintptr_t wParam, TActivationTarget target);

}  // namespace corvelle
