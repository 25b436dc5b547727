// Every image that reaches the screen: EffectFrame, the clock over a copy of it, one block
// transfer onto the window.
#include "shell/Settings.h"
#include "show/ufmMain.h"

namespace corvelle {

std::string ClockText() {
  char text[128];
  // No format: the user's long time format, from the regional settings.
  const int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, text, sizeof text);
  return n > 0 ? std::string(text) : std::string();
}

void TfmSlideShow::PresentFrame() {
  ScreenFrame.CopyRect(EffectFrame, 0, 0, EffectFrame.Width(), EffectFrame.Height(), 0, 0);
  if (!Settings.HideClock) ScreenFrame.TextOut(ScreenFrame.Width() - 150, ScreenFrame.Height() - 35, ClockText());
  HWND window = Handle();
  HDC dc = GetDC(window);
  if (!dc) return;
  ScreenFrame.DrawTo(dc, 0, 0);
  ReleaseDC(window, dc);
}

}  // namespace corvelle
