/*
 * Decides from a message's number and parameters alone whether it ends the show; no state is kept
 * between calls.
 */
#include "show/InputRule.h"

#include <cstdlib>

namespace corvelle {

bool MessageEndsShow(uint32_t message, intptr_t lParam, bool mouseMoveExit, int32_t startX, int32_t startY,
                     int32_t originX, int32_t originY) {
  if (message == kMouseMoveMessage) {
    if (!mouseMoveExit) return false;
    const auto bits = static_cast<uintptr_t>(lParam);
    // Widened to 64 bits so that no origin or start position overflows the sums and differences.
    const int64_t x = static_cast<int64_t>(bits & 0xFFFFu) + originX;
    const int64_t y = static_cast<int64_t>((bits >> 16) & 0xFFFFu) + originY;
    return std::llabs(x - startX) > 5 || std::llabs(y - startY) > 5;
  }
  for (uint32_t m : kMessagesEndingShow)
    if (m == message) return true;
  return false;
}

bool IsActivationMessage(uint32_t message) {
  for (uint32_t m : kActivationMessages)
    if (m == message) return true;
  return false;
}

bool ActivationEndsShow(uint32_t message, uintptr_t wParam, TActivationTarget target) {
  if (!IsActivationMessage(message) || target == TActivationTarget::ThisProcess) return false;
  // The high word of WM_ACTIVATE's wParam tells whether the window is minimized, so 0x00010000
  // still means leaving.
  const uintptr_t state = message == 0x0006 ? (wParam & 0xFFFFu) : wParam;
  return state == 0;
}

}  // namespace corvelle
