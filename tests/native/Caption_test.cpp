// The caption's parts: the date a photograph was taken from its EXIF block, the name of its
// folder, the built-in photographs' credits, and the text's fit between the left edge and the
// clock.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/PictureLoader.h"
#include "imaging/formats/ExifOrientation.h"
#include "imaging/formats/HeifDecoder.h"
#include "show/Caption.h"
#include "tests/shared/ExifBlock.h"

namespace corvelle {
namespace {

using testutil::TExifBuilder;

constexpr uint16_t kDateTimeOriginal = 0x9003, kOffsetTimeOriginal = 0x9011;

// The smallest JPEG that the block finder walks: SOI, then the segment, then EOI.
const std::vector<uint8_t> kJpegShell = {0xFF, 0xD8, 0xFF, 0xD9};

struct TakenCase {
  const char* name;
  std::vector<uint8_t> tiff;
  std::optional<TCalendarDate> date;
  std::optional<int32_t> offset;
};

std::vector<TakenCase> TakenCases() {
  const auto exif = [](const char* date, const char* offset = nullptr, bool bigEndian = false) {
    TExifBuilder b(bigEndian);
    b.Image(0x010F, "Camera maker").Exif(0x829A, "other").Exif(kDateTimeOriginal, date);
    if (offset) b.Exif(kOffsetTimeOriginal, offset);
    return b.Tiff();
  };
  std::vector<uint8_t> pointerOut = exif("2024:07:14 09:30:00");
  pointerOut[8 + 2 + 12 + 8] = 0xF0;  // the EXIF directory's offset far beyond the block
  std::vector<uint8_t> countOut = exif("2024:07:14 09:30:00");
  countOut[8 + 30 + 2 + 12 + 5] = 0xFF;  // the date's count (second entry of the EXIF directory) beyond the block
  const TCalendarDate july14{2024, 7, 14};
  return {
      {"Present", exif("2024:07:14 09:30:00"), july14, std::nullopt},
      {"BigEndian", exif("2024:07:14 09:30:00", nullptr, true), july14, std::nullopt},
      {"WithDashes", exif("2024-07-14 09:30:00"), july14, std::nullopt},
      {"OffsetEast", exif("2024:07:14 23:30:00", "+09:00"), july14, 540},
      {"OffsetWest", exif("2024:07:14 00:10:00", "-05:30"), july14, -330},
      {"OffsetMalformed", exif("2024:07:14 09:30:00", "+9:00"), july14, std::nullopt},
      {"OffsetBeyondFourteenHours", exif("2024:07:14 09:30:00", "+15:00"), july14, std::nullopt},
      {"OffsetBlank", exif("2024:07:14 09:30:00", "      "), july14, std::nullopt},
      {"LeapDay", exif("2024:02:29 12:00:00"), TCalendarDate{2024, 2, 29}, std::nullopt},
      {"LeapDayOf2000", exif("2000:02:29 12:00:00"), TCalendarDate{2000, 2, 29}, std::nullopt},
      {"NoLeapDayIn1900", exif("1900:02:29 12:00:00"), std::nullopt, std::nullopt},
      {"NoLeapDayIn2023", exif("2023:02:29 12:00:00"), std::nullopt, std::nullopt},
      {"UnknownDateOfACamera", exif("0000:00:00 00:00:00"), std::nullopt, std::nullopt},
      {"Blanks", exif("    :  :     :  :  "), std::nullopt, std::nullopt},
      {"MonthThirteen", exif("2024:13:01 10:00:00"), std::nullopt, std::nullopt},
      {"HourTwentyFour", exif("2024:07:14 24:00:00"), std::nullopt, std::nullopt},
      {"DateOnly", exif("2024:07:14"), std::nullopt, std::nullopt},
      {"MixedMarks", exif("2024:07-14 09:30:00"), std::nullopt, std::nullopt},
      {"Empty", exif(""), std::nullopt, std::nullopt},
      {"InTheImageDirectoryOnly", TExifBuilder().Image(kDateTimeOriginal, "2024:07:14 09:30:00").Tiff(), std::nullopt,
       std::nullopt},
      {"NoPointerToTheExifDirectory",
       TExifBuilder().Exif(kDateTimeOriginal, "2024:07:14 09:30:00").WithoutExifPointer().Tiff(), std::nullopt,
       std::nullopt},
      {"NoDateInTheExifDirectory", TExifBuilder().Exif(0x829A, "1/125").Tiff(), std::nullopt, std::nullopt},
      {"PointerBeyondTheBlock", pointerOut, std::nullopt, std::nullopt},
      {"CountBeyondTheBlock", countOut, std::nullopt, std::nullopt},
  };
}

class DateTakenFromExif : public testing::TestWithParam<TakenCase> {};

// The same block gives the same answer in each container that carries one.
TEST_P(DateTakenFromExif, InEveryContainer) {
  const TakenCase& c = GetParam();
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
      {"JPEG", testutil::JpegWithExif(kJpegShell, c.tiff)},
      {"PNG", testutil::PngWithExif(c.tiff)},
      {"WebP", testutil::WebpWithExif(c.tiff, false)},
      {"WebP with Exif prefix", testutil::WebpWithExif(c.tiff, true)},
      {"TIFF", c.tiff},
  };
  for (const auto& [container, file] : files) {
    SCOPED_TRACE(container);
    const auto taken = ExifDateTimeOriginal(file.data(), file.size());
    ASSERT_EQ(taken.has_value(), c.date.has_value());
    EXPECT_EQ(DateTaken(file.data(), file.size()), c.date);
    if (!taken) continue;
    EXPECT_EQ(taken->Date, *c.date);
    EXPECT_EQ(taken->OffsetMinutes, c.offset);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DateTakenFromExif, testing::ValuesIn(TakenCases()),
                         [](const testing::TestParamInfo<TakenCase>& info) { return std::string(info.param.name); });

TEST(DateTaken, TheTimeOfDayIsReadAndTheOffsetNeverMovesTheDay) {
  const auto taken = ParseExifDateTime("2023:12:31 23:59:60");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->Date, (TCalendarDate{2023, 12, 31}));
  EXPECT_EQ(taken->Hour, 23);
  EXPECT_EQ(taken->Minute, 59);
  EXPECT_EQ(taken->Second, 60);
  // Taken late on New Year's Eve twelve hours east of UTC: still that evening's day.
  const auto file = testutil::JpegWithExif(
      kJpegShell,
      TExifBuilder().Exif(kDateTimeOriginal, "2023:12:31 23:00:00").Exif(kOffsetTimeOriginal, "+12:00").Tiff());
  EXPECT_EQ(DateTaken(file.data(), file.size()), (TCalendarDate{2023, 12, 31}));
}

TEST(DateTaken, FilesWithoutABlockOrCutShortAnywhereHaveNone) {
  const std::vector<uint8_t> none[] = {{}, {0xFF, 0xD8}, kJpegShell, {'I', 'I', 42, 0}, {'R', 'I', 'F', 'F'}};
  for (const auto& file : none) EXPECT_FALSE(DateTaken(file.data(), file.size()));
  EXPECT_FALSE(DateTaken(nullptr, 0));
  // Every prefix of a whole file reads within its bytes (the sanitizers watch) and finds the
  // date only once the date's text is all there.
  const auto tiff = TExifBuilder().Exif(kDateTimeOriginal, "2024:07:14 09:30:00").Tiff();
  for (const auto& file :
       {testutil::JpegWithExif(kJpegShell, tiff), testutil::PngWithExif(tiff), testutil::WebpWithExif(tiff, true)}) {
    const size_t whole = file.size();
    for (size_t n = 0; n < whole; ++n) {
      const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(n));
      const auto date = DateTaken(cut.data(), cut.size());
      if (date) {
        EXPECT_EQ(*date, (TCalendarDate{2024, 7, 14}));
      }
    }
    EXPECT_TRUE(DateTaken(file.data(), file.size()));
  }
}

std::vector<uint8_t> PhotoFixture(const std::string& name) {
  std::ifstream in(std::string(CORVELLE_FIXTURES_DIR) + "/photo/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files made by the formats' own tools: webpmux's EXIF chunk and the EXIF item that avifenc
// writes are found where the orientation and the date are read from.
TEST(DateTaken, TheBlocksOfRealWebpAndAvifFiles) {
  const auto webp = PhotoFixture("webp-exif6.webp");
  const auto webpTiff = WebpExifTiff(webp.data(), webp.size());
  EXPECT_EQ(TiffOrientation(webpTiff.data(), webpTiff.size()), 6);
  const auto avif = PhotoFixture("avif-irot270-exif6.avif");
  const auto avifTiff = HeifExifTiff(avif.data(), avif.size());
  EXPECT_EQ(TiffOrientation(avifTiff.data(), avifTiff.size()), 6);
  EXPECT_FALSE(DateTaken(avif.data(), avif.size())) << "its block has no date";
  const auto dated = PhotoFixture("avif-dated.avif");
  EXPECT_EQ(DateTaken(dated.data(), dated.size()), (TCalendarDate{2021, 3, 9}));
  const auto plain = PhotoFixture("heic-8bit.heic");
  EXPECT_TRUE(HeifExifTiff(plain.data(), plain.size()).empty());
  EXPECT_FALSE(DateTaken(plain.data(), plain.size()));
  // Cut short: nothing, and nothing read beyond the bytes.
  for (size_t n : {size_t{0}, size_t{12}, dated.size() / 2, dated.size() - 1})
    EXPECT_FALSE(DateTaken(dated.data(), n)) << n;
}

TEST(FolderNameOf, TheFolderThatHoldsTheFile) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"C:\\Users\\Zo\u00eb\\Pictures\\Holidays\\IMG_0042.JPG", L"Holidays"},
      {L"\\\\?\\C:\\Pictures\\2024\\a.jpg", L"2024"},
      {L"\\\\NAS\\photos\\a.heic", L"photos"},
      {L"\\\\?\\UNC\\NAS\\photos\\Trip\\a.heic", L"Trip"},
      {L"D:\\a.jpg", L"D:"},
      {L"\\\\?\\D:\\a.jpg", L"D:"},
      {L"/home/zoe/Pictures/Summer/a.png", L"Summer"},
      {L"C:\\Pictures\\\\a.jpg", L"Pictures"},
      {L"/a.png", L""},
      {L"a.png", L""},
      {L"", L""},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(FolderNameOf(path), folder) << path;
}

// ---- the built-in photographs' credits ----------------------------------------------------

// The Title and Author columns of the photographs' table in the credits, by index.
std::vector<std::pair<std::wstring, std::wstring>> CreditsTable() {
  std::ifstream in(std::string(CORVELLE_RESOURCES_DIR) + "/CREDITS.md");
  std::vector<std::pair<std::wstring, std::wstring>> rows;
  std::string line;
  std::vector<std::string> header;
  const auto cells = [](const std::string& row) {
    std::vector<std::string> out;
    std::stringstream s(row.substr(1));
    for (std::string cell; std::getline(s, cell, '|');) {
      const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
      out.push_back(a == std::string::npos ? std::string() : cell.substr(a, b - a + 1));
    }
    return out;
  };
  // The credits are UTF-8; the names in them need no more than Latin-1 here.
  const auto wide = [](const std::string& s) {
    std::wstring out;
    for (size_t i = 0; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0xC0 && i + 1 < s.size())
        out.push_back(static_cast<wchar_t>((c & 0x1F) << 6 | (static_cast<unsigned char>(s[++i]) & 0x3F)));
      else
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
  };
  while (std::getline(in, line)) {
    if (line.rfind("| Index |", 0) == 0) header = cells(line);
    if (header.empty() || line.empty() || line[0] != '|') continue;
    const auto row = cells(line);
    if (row.size() != header.size() || row[0].empty() || row[0].find_first_not_of("0123456789") != std::string::npos)
      continue;
    size_t title = 0, author = 0;
    for (size_t i = 0; i < header.size(); ++i) {
      if (header[i] == "Title") title = i;
      if (header[i] == "Author") author = i;
    }
    rows.emplace_back(wide(row[title]), wide(row[author]));
    if (rows.size() == static_cast<size_t>(PictureCount)) break;
  }
  return rows;
}

TEST(BuiltInPictureCaption, EachPhotographCarriesItsTitleAndAuthorAsTheCreditsGiveThem) {
  const auto credits = CreditsTable();
  ASSERT_EQ(credits.size(), static_cast<size_t>(PictureCount));
  for (int32_t i = 0; i < PictureCount; ++i) {
    const TCaptionText caption = BuiltInPictureCaption(i);
    EXPECT_EQ(caption.Cuttable, credits[static_cast<size_t>(i)].first) << "title of " << i;
    EXPECT_EQ(caption.Fixed, credits[static_cast<size_t>(i)].second) << "author of " << i;
    EXPECT_TRUE(caption.CuttableFirst);
  }
  EXPECT_TRUE(BuiltInPictureCaption(-1).Empty());
  EXPECT_TRUE(BuiltInPictureCaption(PictureCount).Empty());
}

// ---- the text's fit -----------------------------------------------------------------------

// Ten pixels a character, as a fixed-pitch font; a surrogate pair counts as one character.
int32_t Fixed10(const std::wstring& text) {
  int32_t n = 0;
  for (wchar_t c : text)
    if (!(c >= 0xDC00 && c <= 0xDFFF)) n += 10;
  return n;
}

TEST(FitCaption, TheWholeTextOrTheCuttablePartCutWithAnEllipsis) {
  const TCaptionText own = OwnPictureCaption(L"24/12/2026", L"Holidays in Brittany");
  const TCaptionText dateOnly = OwnPictureCaption(L"24/12/2026", L"");
  const TCaptionText folderOnly = OwnPictureCaption(L"", L"Holidays in Brittany");
  const TCaptionText credit = BuiltInCaption(L"Castle of Maintenon, Eure-et-Loir, France", L"Eric Pouhier");
  const TCaptionText emoji = OwnPictureCaption(L"1/2/26", L"\U0001F600\U0001F600\U0001F600\U0001F600");
  struct Case {
    const TCaptionText& caption;
    int32_t room;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {own, 1000, L"24/12/2026 \u2014 Holidays in Brittany"},
      {own, 330, L"24/12/2026 \u2014 Holidays in Brittany"},  // exactly its width
      {own, 329, L"24/12/2026 \u2014 Holidays in Britta\u2026"},
      {own, 200, L"24/12/2026 \u2014 Holida\u2026"},
      {own, 230, L"24/12/2026 \u2014 Holidays\u2026"},  // "Holidays " cut: no blank before the ellipsis
      {own, 150, L"24/12/2026 \u2014 H\u2026"},
      {own, 149, L"24/12/2026"},  // not one letter of the folder fits: the date alone, no dash
      {own, 100, L"24/12/2026"},
      {own, 99, L""},
      {own, 0, L""},
      {own, -5, L""},
      {dateOnly, 100, L"24/12/2026"},
      {dateOnly, 99, L""},
      {folderOnly, 90, L"Holidays\u2026"},
      {folderOnly, 10, L""},
      {credit, 250, L"Castle of\u2026 \u2014 Eric Pouhier"},
      {credit, 160, L"Eric Pouhier"},
      {emoji, 130, L"1/2/26 \u2014 \U0001F600\U0001F600\U0001F600\U0001F600"},
      {emoji, 120, L"1/2/26 \u2014 \U0001F600\U0001F600\u2026"},
      {emoji, 110, L"1/2/26 \u2014 \U0001F600\u2026"},
  };
  for (const Case& c : cases) {
    const std::wstring shown = FitCaption(c.caption, c.room, Fixed10);
    EXPECT_EQ(shown, c.shown) << "room " << c.room;
    EXPECT_LE(Fixed10(shown), std::max(c.room, 0));
  }
  EXPECT_TRUE(FitCaption(TCaptionText{}, 500, Fixed10).empty());
}

// With a font of unequal widths, over every room: the text shown never overruns it, and one
// more character of the folder would.
TEST(FitCaption, NeverWiderThanItsRoomAndAsLongAsFits) {
  const auto proportional = [](const std::wstring& text) {
    int32_t n = 0;
    for (wchar_t c : text) n += 4 + static_cast<int32_t>(c % 7);
    return n;
  };
  const std::wstring folder = L"Grandparents' garden in the summer of 2024";
  const TCaptionText caption = OwnPictureCaption(L"12/24/2026", folder);
  for (int32_t room = 0; room <= proportional(caption.Whole()) + 5; ++room) {
    const std::wstring shown = FitCaption(caption, room, proportional);
    ASSERT_LE(proportional(shown), room);
    if (shown == caption.Whole() || shown.empty() || shown == caption.Fixed) continue;
    ASSERT_EQ(shown.back(), L'\u2026') << room;
    const size_t kept = shown.size() - caption.Fixed.size() - 3 - 1;
    ASSERT_EQ(shown.substr(caption.Fixed.size() + 3, kept), folder.substr(0, kept));
    // The next cut that ends in a character: wider than the room.
    size_t next = kept + 1;
    while (next < folder.size() && folder[next - 1] == L' ') ++next;
    if (next < folder.size()) {
      EXPECT_GT(proportional(caption.With(folder.substr(0, next) + L"\u2026")), room) << room;
    }
  }
}

TEST(CaptionBox, StartsAtTheMarginOnTheClocksRowAndEndsACellBeforeTheClock) {
  const TCaptionBox beside = CaptionBox(1024, 768, 12, 874);
  EXPECT_EQ(beside.Left, 12);
  EXPECT_EQ(beside.Top, 768 - 35);
  EXPECT_EQ(beside.Right, 874 - 35);
  const TCaptionBox hidden = CaptionBox(1024, 768, 12, std::nullopt);
  EXPECT_EQ(hidden.Right, 1024 - 12);
  // At 200 %: the clock's figures scaled, the margin already measured in the scaled font.
  const TClockMetrics at192 = ScaledClockMetrics(192);
  const TCaptionBox scaled = CaptionBox(2048, 1536, 24, 2048 - 300, at192);
  EXPECT_EQ(scaled.Top, 1536 - 70);
  EXPECT_EQ(scaled.Right, 2048 - 300 - 70);
  // A screen too narrow for any caption beside the clock: no room, never a negative one.
  EXPECT_EQ(CaptionBox(100, 80, 12, 0).Room(), 0);
  EXPECT_EQ(CaptionBox(100, 80, -3, std::nullopt).Left, 0);
}

// Laid out on frames from tiny to wide beside a clock that fits its box and one moved left:
// the caption's text always ends before the gap in front of the clock.
TEST(CaptionLayout, NeverReachesTheClock) {
  const TCaptionText caption = OwnPictureCaption(L"24/12/2026", std::wstring(300, L'x'));
  for (int32_t width : {40, 160, 320, 640, 1024, 1920, 3840})
    for (int32_t clockTextWidth : {80, 150, 230}) {
      const TClockPosition clock = ClockPosition(clockTextWidth, 120, width, 600);
      const TCaptionBox box = CaptionBox(width, 600, 30, clock.X);
      const std::wstring shown = FitCaption(caption, box.Room(), Fixed10);
      if (!shown.empty()) {
        EXPECT_LE(box.Left + Fixed10(shown), clock.X - kClockMetrics.FontHeight) << width << " " << clockTextWidth;
      }
      if (box.Room() >= 200) {
        EXPECT_FALSE(shown.empty());
      }
    }
}

}  // namespace
}  // namespace corvelle
