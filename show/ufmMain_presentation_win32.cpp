// Every image that reaches the screen: EffectFrame with the clock (and the caption) over it,
// composed off screen and drawn onto the window in one presentation.
//
// Only the clock's band, full-width rows at the bottom, is composed in ScreenFrame; the rows
// above it are drawn straight from EffectFrame. The two parts do not overlap and each gets
// its final pixels, so the window shows exactly the whole composed frame, without a full
// copy per frame. Between transitions EffectFrame stands still, so a presentation is due
// only when the clock's text changes, and then only for its band.
#include <algorithm>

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

// The width of the widest 24-hour text ("HH:mm:ss" with every digit one figure) in the
// frame's font: a text moved left of the box ends with the margin that this one leaves in it.
int32_t Widest24HourTextWidth(const TFastDIB& frame) {
  int32_t widest = 0;
  for (char digit = '0'; digit <= '9'; ++digit) {
    const std::string d(2, digit);
    widest = std::max(widest, frame.TextWidth(d + ":" + d + ":" + d));
  }
  return widest;
}

template <class Draw>
void TfmSlideShow::DrawOnWindow(Draw draw) {
  if (PresentTarget) {
    draw(PresentTarget);
    return;
  }
  HWND window = Handle();
  HDC dc = GetDC(window);
  if (!dc) return;
  draw(dc);
  ReleaseDC(window, dc);
}

void TfmSlideShow::ComposeClockBand(const std::string& text) {
  const int32_t width = ScreenFrame.Width(), height = ScreenFrame.Height();
  // Measured with the frame's own font: a 12-hour text can be wider than the clock's box.
  const int32_t textWidth = ScreenFrame.TextWidth(text);
  const int32_t fitting = textWidth > ClockMetrics.BoxWidth ? Widest24HourTextWidth(ScreenFrame) : 0;
  const TClockPosition at = ClockPosition(textWidth, fitting, width, height, ClockMetrics);
  // The band starts one font height above the clock's character cell, in case a face draws
  // glyphs higher than the cell; one that reaches further widens the band (below).
  if (ClockBandTop < 0) ClockBandTop = std::clamp(at.Y - ClockMetrics.FontHeight, 0, height);
  HDC dc = static_cast<HDC>(ScreenFrame.DC());
  for (;;) {
    const int32_t top = ClockBandTop;
    ScreenFrame.CopyRect(EffectFrame, 0, top, width, height - top, 0, top);
    SetBoundsRect(dc, nullptr, DCB_RESET | DCB_ENABLE);
    if (!text.empty()) ScreenFrame.TextOut(at.X, at.Y, text);
    if (!PictureCaption.Empty()) DrawCaption(ShowsClock() ? std::optional<int32_t>(at.X) : std::nullopt);
    RECT drawn{};
    const UINT bounds = GetBoundsRect(dc, &drawn, DCB_RESET);
    SetBoundsRect(dc, nullptr, DCB_DISABLE);
    // Glyphs above the band, or drawing whose extent is unknown: the band grows for good
    // (at most to the whole frame) and this frame is composed again.
    const int32_t needed = bounds == 0 ? 0 : bounds == DCB_SET ? std::max<int32_t>(drawn.top, 0) : top;
    if (needed >= top) break;
    ClockBandTop = needed;
  }
  ShownClockText = text;
}

bool TfmSlideShow::ShowsClock() const {
  return IsPrimaryShow() && !Settings.HideClock;
}

void TfmSlideShow::PresentFrame() {
  if (BandShown()) ComposeClockBand(ShowsClock() ? ClockTextSource() : std::string());
  DrawOnWindow([this](HDC dc) { PaintScreen(dc); });
  Presented = true;
}

void TfmSlideShow::RefreshClock() {
  if (!ShowsClock() || !Presented) return;
  const std::string text = ClockTextSource();
  if (text == ShownClockText) return;
  ComposeClockBand(text);
  const int32_t top = ClockBandTop;
  DrawOnWindow([&](HDC dc) {
    BitBlt(dc, 0, top, ScreenFrame.Width(), ScreenFrame.Height() - top, static_cast<HDC>(ScreenFrame.DC()), 0, top,
           SRCCOPY);
  });
}

void TfmSlideShow::PaintScreen(HDC dc) {
  if (!BandShown()) {
    EffectFrame.DrawTo(dc, 0, 0);
    return;
  }
  const int32_t width = ScreenFrame.Width(), height = ScreenFrame.Height(), top = std::max(ClockBandTop, 0);
  // A DIB section shows right side up whatever its row order.
  BitBlt(dc, 0, 0, width, top, static_cast<HDC>(EffectFrame.DC()), 0, 0, SRCCOPY);
  BitBlt(dc, 0, top, width, height - top, static_cast<HDC>(ScreenFrame.DC()), 0, top, SRCCOPY);
}

void TfmSlideShow::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  // Before the first frame the window is black: it covers the screen while the first picture
  // loads.
  if (dc && Presented)
    PaintScreen(dc);
  else if (dc)
    FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EndPaint(Handle(), &ps);
}

}  // namespace corvelle
