#include "show/InputRule.h"

#include <cstdlib>

namespace corvelle {

bool MessageEndsShow(uint32_t message, intptr_t lParam, bool mouseMoveExit, int32_t startX, int32_t startY) {
  if (message == kMouseMoveMessage) {
    if (!mouseMoveExit) return false;
    const auto bits = static_cast<uintptr_t>(lParam);
    const int64_t x = static_cast<int64_t>(bits & 0xFFFFu);
    const int64_t y = static_cast<int64_t>((bits >> 16) & 0xFFFFu);
    return std::llabs(x - startX) > 5 || std::llabs(y - startY) > 5;
  }
  for (uint32_t m : kMessagesEndingShow)
    if (m == message) return true;
  return false;
}

}  // namespace corvelle
