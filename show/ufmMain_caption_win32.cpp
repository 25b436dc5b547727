// The caption over the lower left corner: what it says for the picture coming in, and its
// drawing into the clock's band, in the clock's font and colour, so that it reaches the
// window exactly when and where the clock's band does.
#include <windows.h>

#include "shell/Settings.h"
#include "show/ufmMain.h"

namespace corvelle {

std::wstring FormatCaptionDate(const TCalendarDate& date) {
  SYSTEMTIME day{};
  day.wYear = static_cast<WORD>(date.Year);
  day.wMonth = static_cast<WORD>(date.Month);
  day.wDay = static_cast<WORD>(date.Day);
  wchar_t text[128];
  // The short date, as a file's dates are shown in the user's folders: it leaves the folder's
  // name room beside it on every screen.
  const int n = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &day, nullptr, text, 128, nullptr);
  return n > 1 ? std::wstring(text, static_cast<size_t>(n - 1)) : std::wstring();
}

void TfmSlideShow::SetCaption(const TPictureWorker::TResult* ownPicture) {
  FittedRoom = -1;
  if (!Settings.ShowCaption) {
    PictureCaption = {};
  } else if (ownPicture) {
    PictureCaption = OwnPictureCaption(ownPicture->Taken ? FormatCaptionDate(*ownPicture->Taken) : std::wstring(),
                                       FolderNameOf(ownPicture->Path));
  } else {
    PictureCaption = BuiltInPictureCaption(CurrentIndex);
  }
}

bool TfmSlideShow::BandShown() const {
  return ShowsClock() || !PictureCaption.Empty();
}

void TfmSlideShow::DrawCaption(std::optional<int32_t> clockLeft) {
  HDC dc = static_cast<HDC>(ScreenFrame.DC());
  if (CaptionMargin < 0) CaptionMargin = std::max(0, ClockMetrics.BoxWidth - Widest24HourTextWidth(ScreenFrame));
  const TCaptionBox box = CaptionBox(ScreenFrame.Width(), ScreenFrame.Height(), CaptionMargin, clockLeft, ClockMetrics);
  if (box.Room() != FittedRoom) {
    FittedRoom = box.Room();
    FittedCaption = FitCaption(PictureCaption, FittedRoom, [dc](const std::wstring& text) {
      SIZE extent{};
      return GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &extent) ? int32_t{extent.cx}
                                                                                            : int32_t{0};
    });
  }
  if (!FittedCaption.empty())
    TextOutW(dc, box.Left, box.Top, FittedCaption.data(), static_cast<int>(FittedCaption.size()));
}

}  // namespace corvelle
