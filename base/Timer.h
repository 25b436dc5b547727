// A periodic timer whose ticks run on the user-interface thread.
//
// On Windows it is a thread timer of SetTimer, ticking through the message loop. In native
// builds nothing ticks by itself: tests and tools call Fire() for each tick, so a transition
// runs frame by frame, deterministically, without sleeping.
#pragma once

#include <cstdint>

#include "base/Events.h"

namespace corvelle {

class TTimer : public TObject {
 public:
  TTimer();
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  int32_t Interval() const { return interval_; }
  // A period of 0 (or less) keeps the timer from being armed, as with the platform's timer.
  void SetInterval(int32_t milliseconds);

  // Whether the timer would tick now: enabled with a positive period.
  bool Armed() const { return enabled_ && interval_ > 0; }

  // Runs one tick: OnTimer(this), when assigned.
  void Fire();

  TNotifyEvent OnTimer;

 private:
  void Update();

  bool enabled_ = true;
  int32_t interval_ = 1000;
  uintptr_t platformId_ = 0;
};

}  // namespace corvelle
