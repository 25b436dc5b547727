// The caption drawn in the lower left corner while ShowCaption is on: for a photograph of the
// user's own, the date it was taken and the name of the folder it is in; for a built-in one,
// its title and author as its credits give them. What it says and where it goes are worked
// out here; the date in the user's format and the drawing are the show's
// (ufmMain_caption_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "show/CalendarDate.h"
#include "show/ClockLayout.h"

namespace corvelle {

// The moment a photograph was taken as its camera wrote it: EXIF DateTimeOriginal (tag 0x9003,
// "YYYY:MM:DD HH:MM:SS", the camera's local time) and, when given, OffsetTimeOriginal (0x9011,
// "+HH:MM", how far that local time is east of UTC).
struct TExifDateTime {
  TCalendarDate Date;
  int32_t Hour = 0, Minute = 0, Second = 0;
  std::optional<int32_t> OffsetMinutes;  // none when absent or malformed
};

// The DateTimeOriginal text parsed and checked: a real day of the calendar and a time of it.
// Cameras write "0000:00:00 00:00:00" or blanks for a date they do not know: none.
std::optional<TExifDateTime> ParseExifDateTime(std::string_view text);
// An OffsetTimeOriginal text: a sign, hours up to 14 and minutes; none otherwise.
std::optional<int32_t> ParseExifOffset(std::string_view text);

// DateTimeOriginal of the EXIF directory of a file's EXIF block (JPEG, PNG, WebP, TIFF, HEIC,
// AVIF), with
// OffsetTimeOriginal beside it; none when the file has none or it cannot be read.
std::optional<TExifDateTime> ExifDateTimeOriginal(const uint8_t* data, size_t size);

// The day a photograph was taken: DateTimeOriginal's own day. The offset never moves it: the
// picture was taken on that day where it was taken, wherever it is shown.
std::optional<TCalendarDate> DateTaken(const uint8_t* data, size_t size);

// The name of the folder that the file at `path` is in: the part before the file's own name
// (either separator), or the drive ("D:") for a file at a drive's root; empty when the path
// names no folder.
std::wstring FolderNameOf(std::wstring_view path);

// A caption's text: two parts with a dash between them. Fixed is always shown whole;
// Cuttable is cut short with an ellipsis when the whole does not fit, and left out (with its
// dash) when not even one character of it fits.
struct TCaptionText {
  std::wstring Fixed, Cuttable;
  bool CuttableFirst = false;  // "Cuttable - Fixed" rather than "Fixed - Cuttable"
  bool Empty() const { return Fixed.empty() && Cuttable.empty(); }
  // The text with `cuttable` in Cuttable's place.
  std::wstring With(const std::wstring& cuttable) const;
  std::wstring Whole() const { return With(Cuttable); }
};

// "date - folder" for a photograph of the user's own (the folder's name is what gets cut);
// either alone when the other is unknown.
TCaptionText OwnPictureCaption(const std::wstring& date, const std::wstring& folder);
// "title - author" for a built-in one: the title is cut, the author's credit always whole.
TCaptionText BuiltInCaption(const std::wstring& title, const std::wstring& author);

// The title (ImageDescription) and author (Artist) that a built-in photograph carries in its
// EXIF block, written there from its credits; empty when `index` names no photograph.
TCaptionText BuiltInPictureCaption(int32_t index);

// The width in pixels of a text in the caption's font.
using TTextMeasure = std::function<int32_t(const std::wstring&)>;

// The caption's text as drawn in `room` pixels: whole when it fits; otherwise Cuttable cut
// (never inside a character) and ended with an ellipsis, as much of it as fits; without it
// when not even one character fits; nothing when Fixed alone does not fit.
std::wstring FitCaption(const TCaptionText& caption, int32_t room, const TTextMeasure& measure);

// Where the caption's text goes: it starts `margin` pixels from the left edge (the margin the
// clock keeps from the right edge, mirrored), on the clock's row; it ends one clock font height
// before the clock's text begins (`clockLeft`) or, with the clock hidden, `margin` pixels from
// the right edge.
struct TCaptionBox {
  int32_t Left, Top, Right;
  int32_t Room() const { return Right > Left ? Right - Left : 0; }
};
TCaptionBox CaptionBox(int32_t frameWidth, int32_t frameHeight, int32_t margin, std::optional<int32_t> clockLeft,
                       const TClockMetrics& metrics = kClockMetrics);

}  // namespace corvelle
