// Every image that reaches the screen: EffectFrame, the clock over a copy of it, one block
// transfer onto the window.
#include "shell/Settings.h"
#include "show/ClockLayout.h"
#include "show/ufmMain.h"

namespace corvelle {

std::string FormatTimeOfDay(const SYSTEMTIME* time, const char* format) {
  char text[128];
  const int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, time, format, text, sizeof text);
  return n > 0 ? std::string(text) : std::string();
}

std::string ClockText() {
  // No format: the user's long time format, from the regional settings.
  return FormatTimeOfDay(nullptr, nullptr);
}

std::string (*ClockTextSource)() = ClockText;

void TfmSlideShow::PresentFrame() {
  ScreenFrame.CopyRect(EffectFrame, 0, 0, EffectFrame.Width(), EffectFrame.Height(), 0, 0);
  if (!Settings.HideClock) {
    // Measured with the frame's own font: a 12-hour text can be wider than the clock's box.
    const std::string text = ClockTextSource();
    const TClockPosition at = ClockPosition(ScreenFrame.TextWidth(text), ScreenFrame.Width(), ScreenFrame.Height());
    ScreenFrame.TextOut(at.X, at.Y, text);
  }
  HWND window = Handle();
  HDC dc = GetDC(window);
  if (!dc) return;
  ScreenFrame.DrawTo(dc, 0, 0);
  ReleaseDC(window, dc);
}

}  // namespace corvelle
