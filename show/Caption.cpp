/*
 * Turns a picture's EXIF texts and its path into a caption, and works out how much of it fits and
 * where it goes. ExifDateTimeOriginal finds the TIFF block and passes its texts to
 * ParseExifDateTime and ParseExifOffset, which check them; DateTaken keeps only the day. The
 * caption makers fill a TCaptionText, choosing which part may be cut, and FitCaption shortens that
 * part against the caller's measure. No state is kept between calls, and unusable input gives none
 * or an empty text.
 */
#include "show/Caption.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <vector>

#include "base/ResourceStream.h"
#include "imaging/PictureLoader.h"
#include "imaging/formats/ExifOrientation.h"
#include "imaging/formats/HeifDecoder.h"

namespace corvelle {
namespace {

constexpr uint16_t kImageDescriptionTag = 0x010E;
constexpr uint16_t kArtistTag = 0x013B;
constexpr uint16_t kDateTimeOriginalTag = 0x9003;
constexpr uint16_t kOffsetTimeOriginalTag = 0x9011;

constexpr wchar_t kDash[] = L" \u2014 ";
constexpr wchar_t kEllipsis[] = L"\u2026";

// The number of `count` decimal digits at text[at], or none when any is not a digit.
std::optional<int32_t> Digits(std::string_view text, size_t at, size_t count) {
  // Comparing count with what is left after `at` avoids the sum at + count, which could wrap.
  if (at > text.size() || count > text.size() - at) return std::nullopt;
  int32_t value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool IsLeapYear(int32_t year) {
  // So 2024 and 2000 are leap years, 1900 is not.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t DaysInMonth(int32_t year, int32_t month) {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be known to be 1 to 12, since it indexes the table.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The EXIF texts are UTF-8 as the built-in pictures carry them (plain ASCII is the same); a
// byte that starts no valid sequence stands for itself as in Latin-1, the older writers' habit.
std::wstring FromUtf8Text(const std::string& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence's length; 0 marks a byte that cannot start one,
    // such as a stray continuation byte.
    const size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    bool valid = length > 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next >> 6) == 2;
      c = c << 6 | (next & 0x3F);
    }
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses a code point written in more bytes than it needs, surrogates, and values past the
    // end of Unicode. C0 AF, for instance, decodes to 0x2F, which is below the 0x80 that two bytes
    // must reach.
    if (valid && (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
    if (!valid) {
      // Only the one byte is used up, so the bytes after it are tried afresh.
      out.push_back(static_cast<wchar_t>(b));
      ++i;
      continue;
    }
    if constexpr (sizeof(wchar_t) == 2) {
      if (c >= 0x10000) {
        // With 16-bit wchar_t a surrogate pair is needed: U+1F600 leaves 0xF600, giving D83D and
        // DE00.
        out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        i += length;
        continue;
      }
    }
    out.push_back(static_cast<wchar_t>(c));
    i += length;
  }
  return out;
}

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

}  // namespace

std::optional<TExifDateTime> ParseExifDateTime(std::string_view text) {
  // "YYYY:MM:DD HH:MM:SS"; some programs write the date with dashes.
  if (text.size() < 19) return std::nullopt;
  const char dateMark = text[4];
  // Both date marks must be the same, so "2024:05-01" is refused. Text after the 19th character is
  // ignored.
  if ((dateMark != ':' && dateMark != '-') || text[7] != dateMark || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  const auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // The month's range is tested before DaysInMonth is called, so keep this order. 2023:02:29 fails
  // here, 2024:02:29 passes.
  if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month)) return std::nullopt;
  if (*hour > 23 || *minute > 59 || *second > 60) return std::nullopt;  // 60: a leap second
  TExifDateTime t;
  t.Date = {*year, *month, *day};
  t.Hour = *hour;
  t.Minute = *minute;
  t.Second = *second;
  return t;
}

std::optional<int32_t> ParseExifOffset(std::string_view text) {
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return std::nullopt;
  const auto hours = Digits(text, 1, 2), minutes = Digits(text, 4, 2);
  if (!hours || !minutes || *minutes > 59) return std::nullopt;
  // The sign is applied to hours and minutes together: "-03:30" gives -210.
  const int32_t total = *hours * 60 + *minutes;
  if (total > 14 * 60) return std::nullopt;
  return text[0] == '-' ? -total : total;
}

std::optional<TExifDateTime> ExifDateTimeOriginal(const uint8_t* data, size_t size) {
  std::span<const uint8_t> tiff = FileExifTiff(data, size);
  // HEIC and AVIF keep theirs in an item of the file's boxes, which libheif finds.
  std::vector<uint8_t> heif;
  // The size test comes first, so that bytes 4 to 7 exist when they are compared.
  if (tiff.empty() && size >= 12 && std::memcmp(data + 4, "ftyp", 4) == 0) {
    heif = HeifExifTiff(data, size);
    // The span points into heif, which is therefore declared outside this block and outlives the
    // last read of a tag.
    tiff = heif;
  }
  if (tiff.empty()) return std::nullopt;
  const auto text = TiffAsciiValue(tiff, TTiffDirectory::Exif, kDateTimeOriginalTag);
  if (!text) return std::nullopt;
  auto taken = ParseExifDateTime(*text);
  if (!taken) return std::nullopt;
  // A missing or malformed offset leaves the date and time valid.
  if (const auto offset = TiffAsciiValue(tiff, TTiffDirectory::Exif, kOffsetTimeOriginalTag))
    taken->OffsetMinutes = ParseExifOffset(*offset);
  return taken;
}

std::optional<TCalendarDate> DateTaken(const uint8_t* data, size_t size) {
  if (const auto taken = ExifDateTimeOriginal(data, size)) return taken->Date;
  return std::nullopt;
}

// Scans back from the end: "D:\Trips\Rome\a.jpg" gives "Rome", while "a.jpg" and "/a.jpg" give an
// empty text.
std::wstring FolderNameOf(std::wstring_view path) {
  size_t end = path.size();
  // The file's own name goes, and the separators before it.
  while (end > 0 && !IsSeparator(path[end - 1])) --end;
  if (end == 0) return {};
  while (end > 0 && IsSeparator(path[end - 1])) --end;
  size_t begin = end;
  while (begin > 0 && !IsSeparator(path[begin - 1])) --begin;
  return std::wstring(path.substr(begin, end - begin));
}

std::wstring TCaptionText::With(const std::wstring& cuttable) const {
  // The dash appears only between two texts that are both present.
  if (cuttable.empty()) return Fixed;
  if (Fixed.empty()) return cuttable;
  return CuttableFirst ? cuttable + kDash + Fixed : Fixed + kDash + cuttable;
}

TCaptionText OwnPictureCaption(const std::wstring& date, const std::wstring& folder) {
  return {date, folder, false};
}

TCaptionText BuiltInCaption(const std::wstring& title, const std::wstring& author) {
  // The braces follow the member order, Fixed before Cuttable, so the author comes first here
  // although the title is shown first.
  return {author, title, true};
}

TCaptionText BuiltInPictureCaption(int32_t index) {
  if (index < 0 || index >= PictureCount) return {};
  const TResourceStream photo(PictureBaseId + index, kBinaryResourceType);
  const auto tiff = JpegExifTiff(photo.Data(), photo.Size());
  const auto title = TiffAsciiValue(tiff, TTiffDirectory::Image, kImageDescriptionTag);
  const auto author = TiffAsciiValue(tiff, TTiffDirectory::Image, kArtistTag);
  return BuiltInCaption(FromUtf8Text(title.value_or("")), FromUtf8Text(author.value_or("")));
}

std::wstring FitCaption(const TCaptionText& caption, int32_t room, const TTextMeasure& measure) {
  if (room <= 0 || caption.Empty()) return {};
  std::wstring whole = caption.Whole();
  if (measure(whole) <= room) return whole;
  // The lengths that Cuttable may be cut to: never between the two halves of a character.
  const std::wstring& cuttable = caption.Cuttable;
  std::vector<size_t> cuts;
  // A cut right after a high surrogate would split a pair, so it is left out. The full length is
  // no candidate, as the whole text has already proved too wide.
  for (size_t n = 1; n < cuttable.size(); ++n)
    if (!(cuttable[n - 1] >= 0xD800 && cuttable[n - 1] <= 0xDBFF)) cuts.push_back(n);
  const auto cutTo = [&](size_t n) {
    std::wstring head = cuttable.substr(0, n);
    // "Summer …" reads as if a word were missing: the ellipsis follows the last character.
    while (!head.empty() && std::iswspace(static_cast<wint_t>(head.back()))) head.pop_back();
    return head.empty() ? std::wstring() : caption.With(head + kEllipsis);
  };
  // Widths grow with the length cut to: the longest that fits, by halving.
  size_t lo = 0, hi = cuts.size();  // the cuts below lo fit, those from hi on do not
  std::wstring best;
  // With five cuts of which the first three fit, mid goes 2 (fits), 4 (too wide), 3 (too wide),
  // and best keeps the text of cuts[2].
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const std::wstring text = cutTo(cuts[mid]);
    if (!text.empty() && measure(text) <= room) {
      best = text;
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (!best.empty()) return best;
  // Reached when no cut fits; Fixed then stands alone, without the dash.
  if (!caption.Fixed.empty() && measure(caption.Fixed) <= room) return caption.Fixed;
  return {};
}

TCaptionBox CaptionBox(int32_t frameWidth, int32_t frameHeight, int32_t margin, std::optional<int32_t> clockLeft,
                       const TClockMetrics& metrics) {
  margin = std::max(margin, 0);
  // A clock at 1770 with a font height of 35 ends the caption at 1735. The 64-bit sum cannot
  // overflow before it is clamped to the frame, whose width must not be negative.
  const int64_t right = clockLeft ? int64_t{*clockLeft} - metrics.FontHeight : int64_t{frameWidth} - margin;
  return {margin, frameHeight - metrics.BoxHeight, static_cast<int32_t>(std::clamp<int64_t>(right, 0, frameWidth))};
}

}  // namespace corvelle
