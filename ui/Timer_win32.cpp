// A thread timer of SetTimer: WM_TIMER reaches TimerProc through DispatchMessage, so ticks
// run inside the message loop on the user-interface thread.
#include <windows.h>

#include <unordered_map>

#include "base/Timer.h"
#include "ui/Application.h"

namespace corvelle {
namespace {

std::unordered_map<UINT_PTR, TTimer*>& LiveTimers() {
  static std::unordered_map<UINT_PTR, TTimer*> timers;
  return timers;
}

void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  auto it = LiveTimers().find(id);
  if (it == LiveTimers().end()) return;
  // No exception may unwind through the platform's callback.
  GuardCallback([&] { it->second->Fire(); });
}

}  // namespace

TTimer::TTimer() {
  Update();
}

TTimer::~TTimer() {
  enabled_ = false;
  Update();
}

void TTimer::Update() {
  if (platformId_) {
    KillTimer(nullptr, platformId_);
    LiveTimers().erase(platformId_);
    platformId_ = 0;
  }
  if (!Armed()) return;
  platformId_ = SetTimer(nullptr, 0, static_cast<UINT>(interval_), TimerProc);
  if (platformId_) LiveTimers()[platformId_] = this;
}

}  // namespace corvelle
