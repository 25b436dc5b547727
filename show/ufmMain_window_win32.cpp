// The show as a window: borderless, maximised over the screen, never erased, without a
// cursor, ended by the first qualifying input.
#include "shell/Settings.h"
#include "show/InputRule.h"
#include "show/ufmMain.h"

namespace corvelle {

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
}

void TfmSlideShow::FormHide(TObject*) {
  Application.OnMessage.Clear();
  ShowCursor(TRUE);
}

void TfmSlideShow::FormDestroy(TObject*) {
  Application.Terminate();
}

void TfmSlideShow::AppMessage(MSG& Msg, bool&) {
  if (MessageEndsShow(Msg.message, Msg.lParam, Settings.MouseMoveExit, StartCursorPos.x, StartCursorPos.y))
    Application.Terminate();
}

void TfmSlideShow::EraseBackground(LRESULT& result) {
  result = 1;
}

bool TfmSlideShow::HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND:
      EraseBackground(result);
      return true;
    case WM_EFFECT_DONE:
      EffectDone();
      result = 0;
      return true;
    // Activation changes are sent, never queued, so the hook cannot see them: losing the
    // activation (another window coming to the front) ends the show here.
    case WM_ACTIVATEAPP:
      if (!wParam) Application.Terminate();
      return false;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) Application.Terminate();
      return false;
    default:
      return false;
  }
}

}  // namespace corvelle
