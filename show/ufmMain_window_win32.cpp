// The show as a window: borderless, maximised over the screen, never erased, without a
// cursor, ended by the first qualifying input.
#include "shell/Settings.h"
#include "show/InputRule.h"
#include "show/ufmMain.h"

namespace corvelle {
namespace {

bool OfThisProcess(HWND window) {
  DWORD process = 0;
  return window && GetWindowThreadProcessId(window, &process) && process == GetCurrentProcessId();
}

bool OfThisProcess(DWORD thread) {
  if (thread == GetCurrentThreadId()) return true;
  HANDLE handle = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread);
  if (!handle) return false;
  const bool own = GetProcessIdOfThread(handle) == GetCurrentProcessId();
  CloseHandle(handle);
  return own;
}

}  // namespace

bool ActivationLeavesTheProcess(UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool own =
      msg == WM_ACTIVATEAPP ? OfThisProcess(static_cast<DWORD>(lParam)) : OfThisProcess(reinterpret_cast<HWND>(lParam));
  return ActivationEndsShow(msg, wParam, own ? TActivationTarget::ThisProcess : TActivationTarget::Elsewhere);
}

TfmSlideShow* fmSlideShow = nullptr;

TfmSlideShow::TfmSlideShow() {
  ChangePicTimer.SetEnabled(false);
  ChangePicTimer.SetInterval(4000);
  ChangePicTimer.OnTimer = TNotifyEvent::Of<&TfmSlideShow::ChangePicTimerTimer>(this);
  StatTimer.SetEnabled(false);
  StatTimer.SetInterval(33);
  StatTimer.OnTimer = TNotifyEvent::Of<&TfmSlideShow::StatTimerTimer>(this);
  Caption = "Corvelle Screensaver";
  BorderStyle = TBorderStyle::None;
  BorderIcons = 0;
  WindowState = TWindowState::Maximized;
  Color = RGB(0, 0, 0);
  ClientWidth = 688;
  ClientHeight = 446;
  OnCreate = TNotifyEvent::Of<&TfmSlideShow::FormCreate>(this);
  OnCanResize = TCanResizeEvent::Of<&TfmSlideShow::FormCanResize>(this);
  OnShow = TNotifyEvent::Of<&TfmSlideShow::FormShow>(this);
  OnHide = TNotifyEvent::Of<&TfmSlideShow::FormHide>(this);
  OnDestroy = TNotifyEvent::Of<&TfmSlideShow::FormDestroy>(this);
}

void TfmSlideShow::FormShow(TObject*) {
  GetCursorPos(&StartCursorPos);
  Application.OnMessage = TMessageEvent::Of<&TfmSlideShow::AppMessage>(this);
  ShowCursor(FALSE);
  FollowOtherMonitors();
}

void TfmSlideShow::FormHide(TObject*) {
  RemoveBlackWindows();
  RemoveOtherShows();
  Application.OnMessage.Clear();
  ShowCursor(TRUE);
}

void TfmSlideShow::FormDestroy(TObject*) {
  // A further show ends with its monitor; the primary's with the program.
  if (IsPrimaryShow()) Application.Terminate();
}

void TfmSlideShow::AppMessage(MSG& Msg, bool&) {
  // The client area of a black window or a further show starts at its monitor's corner, not
  // at the screen's origin.
  int32_t originX = 0, originY = 0;
  for (const TBlackWindow& b : BlackWindows)
    if (Msg.hwnd == b.Window) {
      originX = b.Bounds.Left;
      originY = b.Bounds.Top;
    }
  for (TfmSlideShow* show : OtherShows)
    if (show->HandleAllocated() && Msg.hwnd == show->Handle()) {
      originX = show->MonitorBounds.Left;
      originY = show->MonitorBounds.Top;
    }
  const bool ends = IsActivationMessage(Msg.message)
                        ? ActivationLeavesTheProcess(Msg.message, Msg.wParam, Msg.lParam)
                        : MessageEndsShow(Msg.message, Msg.lParam, Settings.MouseMoveExit, StartCursorPos.x,
                                          StartCursorPos.y, originX, originY);
  if (ends) Application.Terminate();
}

bool TfmSlideShow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND:
      result = 1;
      return true;
    case WM_PAINT:
      Paint();
      result = 0;
      return true;
    case WM_EFFECT_DONE:
      EffectDone(static_cast<uint32_t>(wParam));
      result = 0;
      return true;
    case WM_START_SHOW:
      StartShow();
      result = 0;
      return true;
    case WM_PICTURE_READY:
      PictureReady();
      result = 0;
      return true;
    // Activation changes are sent, never queued, so the hook cannot see them: the activation
    // leaving for another process (another program coming to the front) ends the show here.
    // The show's own error box taking it does not: the box must stay up to be read.
    case WM_ACTIVATEAPP:
    case WM_ACTIVATE:
      if (ActivationLeavesTheProcess(msg, wParam, lParam)) Application.Terminate();
      return false;
    // Monitors came, went or moved: the other monitors' windows follow; the show keeps its
    // buffers.
    case WM_DISPLAYCHANGE:
      if (IsPrimaryShow() && Visible()) FollowOtherMonitors();
      return false;
    // A click on another monitor's show reaches the hook, but never takes the activation.
    case WM_MOUSEACTIVATE:
      if (IsPrimaryShow()) return false;
      result = MA_NOACTIVATE;
      return true;
    // The show keeps covering the primary monitor at the size it started with.
    case WM_DPICHANGED:
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace corvelle
