/*
 * Stores the timer's settings and calls Update when one really changes, so repeating a value does
 * nothing.
 */
#include "base/Timer.h"

namespace corvelle {

void TTimer::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  Update();
}

void TTimer::SetInterval(int32_t milliseconds) {
  if (interval_ == milliseconds) return;
  interval_ = milliseconds;
  Update();
}

void TTimer::Fire() {
  if (OnTimer.Assigned()) OnTimer(this);
}

}  // namespace corvelle
