// The caption on the show's frames: drawn with the clock on every frame of a transition, only
// its band again while a picture is held, in the lower left corner, in the clock's font scaled
// for the monitor, and never reaching the clock.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/DpiScale.h"
#include "shell/Settings.h"
#include "show/Caption.h"
#include "show/ClockLayout.h"
#include "show/ufmMain.h"
#include "tests/windows/TestSupport.h"
#include "ui/Application.h"
#include "ui/Dpi.h"

namespace corvelle {
namespace {

std::string gClock = "12:00:00";
std::string TestClock() {
  return gClock;
}

int32_t WidthW(HDC dc, const std::wstring& text) {
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &extent);
  return extent.cx;
}

// A photograph of the user's own as the worker hands it over.
std::unique_ptr<TPictureWorker::TResult> OwnPicture(const std::wstring& path, std::optional<TCalendarDate> taken) {
  auto r = std::make_unique<TPictureWorker::TResult>();
  r->Path = path;
  r->Loaded = true;
  r->Taken = taken;
  return r;
}

class CaptionShow : public testing::Test {
 protected:
  void SetUp() override {
    Application.Initialize();
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\CorvelleScrSaver");
    Settings = TSettings{};
    gClock = "12:00:00";
  }
  void TearDown() override {
    if (form) TForm::Free(form);
    form = nullptr;
    Pump();
    TakeQuitRequest();
    Settings = TSettings{};
    ClockTextSource = ClockText;
  }

  void Start(const TSettings& settings, int32_t width, int32_t height) {
    form = TForm::New<TfmSlideShow>();
    Settings = settings;
    form->Handle();
    int32_t w = width, h = height;
    bool resize = true;
    form->FormCanResize(form, w, h, resize);
    ClockTextSource = TestClock;
    window.Allocate(width, height, 32);
    form->PresentTarget = static_cast<HDC>(window.DC());
    ASSERT_TRUE(DeliverStart(form->Handle()));
    model.Allocate(width, height, 32);
    model.SetFont("Verdana", form->ClockMetrics.FontHeight);
    model.SetTextColor(65280);
    SetBkMode(static_cast<HDC>(model.DC()), TRANSPARENT);
  }
  void Tick() { form->Transition->Timer->Fire(); }

  // EffectFrame with the clock and the caption drawn over it where they belong: what the
  // window must show after any presentation.
  std::vector<uint8_t> Expected() {
    const int32_t w = model.Width(), h = model.Height();
    const TClockMetrics& m = form->ClockMetrics;
    model.CopyRect(form->EffectFrame, 0, 0, w, h, 0, 0);
    std::optional<int32_t> clockLeft;
    if (!Settings.HideClock) {
      const int32_t textWidth = model.TextWidth(gClock);
      const TClockPosition at = ClockPosition(textWidth, Widest24HourTextWidth(model), w, h, m);
      model.TextOut(at.X, at.Y, gClock);
      clockLeft = at.X;
    }
    const HDC dc = static_cast<HDC>(model.DC());
    const TCaptionBox box = CaptionBox(w, h, std::max(0, m.BoxWidth - Widest24HourTextWidth(model)), clockLeft, m);
    const std::wstring text =
        FitCaption(form->PictureCaption, box.Room(), [dc](const std::wstring& t) { return WidthW(dc, t); });
    TextOutW(dc, box.Left, box.Top, text.data(), static_cast<int>(text.size()));
    return Bytes(model);
  }

  TfmSlideShow* form = nullptr;
  TFastDIB window, model;
};

// Through a whole transition (the clock changing part-way), while holding and on a repaint,
// the window shows the frame with the incoming picture's credit over it, clock shown or hidden.
TEST_F(CaptionShow, EveryFrameCarriesTheCaptionOfTheIncomingPicture) {
  for (bool hideClock : {false, true}) {
    SCOPED_TRACE(hideClock ? "clock hidden" : "clock shown");
    TSettings s;
    s.ShowCaption = true;
    s.HideClock = hideClock;
    Start(s, 640, 480);
    ASSERT_NE(form->Transition, nullptr);
    const TCaptionText credit = BuiltInPictureCaption(form->CurrentIndex);
    ASSERT_FALSE(credit.Empty());
    EXPECT_EQ(form->PictureCaption.Whole(), credit.Whole());
    for (int tick = 0; form->Transition && tick < 400; ++tick) {
      if (tick % 9 == 4) gClock = "12:00:0" + std::to_string(tick % 10);
      Tick();
      ASSERT_EQ(Bytes(window), Expected()) << "tick " << tick;
      Pump();
    }
    ASSERT_EQ(form->Transition, nullptr);
    for (int hold = 0; hold < 6; ++hold) {
      if (hold == 3) gClock = "12:00:59";
      form->StatTimerTimer(&form->StatTimer);
      ASSERT_EQ(Bytes(window), Expected()) << "holding tick " << hold;
    }
    TFastDIB repainted;
    repainted.Allocate(640, 480, 32);
    form->PaintScreen(static_cast<HDC>(repainted.DC()));
    EXPECT_EQ(Bytes(repainted), Expected()) << "a repaint draws the caption too";
    TearDown();
  }
}

// Holding a picture with its caption: nothing reaches the window until the clock's text
// changes, and then only rows of the band at the bottom; with the clock hidden, nothing.
TEST_F(CaptionShow, HoldingAPictureRedrawsOnlyTheBandForANewClockText) {
  for (bool hideClock : {false, true}) {
    SCOPED_TRACE(hideClock ? "clock hidden" : "clock shown");
    TSettings s;
    s.ShowCaption = true;
    s.HideClock = hideClock;
    Start(s, 640, 480);
    form->Transition->Aborted = true;
    Tick();
    Pump();
    std::memset(window.Bits(), 0x5A, window.SizeBytes());
    const auto untouched = Bytes(window);
    for (int hold = 0; hold < 3; ++hold) form->StatTimerTimer(&form->StatTimer);
    EXPECT_EQ(Bytes(window), untouched);
    gClock = "12:00:01";
    form->StatTimerTimer(&form->StatTimer);
    const auto after = Bytes(window);
    size_t last = 0, changed = 0;
    for (size_t i = 0; i < after.size(); ++i)
      if (after[i] != untouched[i]) last = i, ++changed;
    if (hideClock) {
      EXPECT_EQ(changed, 0u);
    } else {
      ASSERT_GT(changed, 0u);
      // Storage is bottom-up: the band is the first storage rows.
      EXPECT_LT(last / static_cast<size_t>(window.Stride()), 2u * 35u);
    }
    TearDown();
  }
}

// Off (the default), no caption is made for any picture: the frames are the clock's alone.
TEST_F(CaptionShow, OffMeansNoCaptionForAnyPicture) {
  Start(TSettings{}, 640, 480);
  EXPECT_TRUE(form->PictureCaption.Empty());
  const auto own = OwnPicture(L"C:\\Pictures\\Summer\\a.jpg", TCalendarDate{2024, 7, 14});
  form->SetCaption(own.get());
  EXPECT_TRUE(form->PictureCaption.Empty());
  form->SetCaption(nullptr);
  EXPECT_TRUE(form->PictureCaption.Empty());
}

TEST_F(CaptionShow, AnOwnPictureGetsItsDateInTheShortFormatAndItsFoldersName) {
  TSettings s;
  s.ShowCaption = true;
  Start(s, 640, 480);
  const auto own = OwnPicture(L"\\\\?\\D:\\Fotos\\Sommer \u00fc\\a.jpg", TCalendarDate{2024, 7, 14});
  form->SetCaption(own.get());
  SYSTEMTIME day{};
  day.wYear = 2024;
  day.wMonth = 7;
  day.wDay = 14;
  wchar_t format[80] = {}, expected[80] = {};
  ASSERT_GT(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, format, 80), 0);
  ASSERT_GT(GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &day, format, expected, 80, nullptr), 0);
  EXPECT_EQ(form->PictureCaption.Fixed, expected);
  EXPECT_NE(form->PictureCaption.Fixed.find(L"2024"), std::wstring::npos);
  EXPECT_EQ(form->PictureCaption.Cuttable, L"Sommer \u00fc");
  const auto undated = OwnPicture(L"D:\\Fotos\\Sommer\\b.jpg", std::nullopt);
  form->SetCaption(undated.get());
  EXPECT_EQ(form->PictureCaption.Whole(), L"Sommer");
}

// ---- at the monitor's DPI (96 here, 144 and 192 in their own runs) -------------------------

class DpiCaption : public CaptionShow {};

struct Lit {
  int32_t minX = INT32_MAX, maxX = -1, minY = INT32_MAX, maxY = -1, count = 0;
  void Add(int32_t x, int32_t y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y), ++count;
  }
};

// Over black, with a folder's name far too long for the room: the caption's glyphs lie in the
// lower left corner from the scaled margin, in a cell of the scaled font's height, and end
// close to, never inside, the gap of one font height before the clock; right of that gap only
// the clock is lit.
TEST_F(DpiCaption, IsScaledAndCutBeforeTheClock) {
  const int32_t dpi = PrimaryMonitorDpi();
  if (const char* expected = std::getenv("CORVELLE_EXPECT_DPI")) {
    EXPECT_EQ(dpi, std::atoi(expected));
  }
  for (bool hideClock : {false, true}) {
    SCOPED_TRACE(hideClock ? "clock hidden" : "clock shown");
    TSettings s;
    s.ShowCaption = true;
    s.HideClock = hideClock;
    const int32_t w = 1024, h = 768;
    Start(s, w, h);
    EXPECT_EQ(form->ClockMetrics.FontHeight, ScaleForDpi(35, dpi));
    const std::wstring folder = L"Holidays in Brittany with the grandparents, the cousins and the dog, summer of 2024";
    const auto own = OwnPicture(L"C:\\Pictures\\" + folder + L"\\a.jpg", TCalendarDate{2024, 7, 14});
    form->SetCaption(own.get());
    std::memset(form->EffectFrame.Bits(), 0, form->EffectFrame.SizeBytes());
    form->PresentFrame();

    const HDC dc = static_cast<HDC>(form->ScreenFrame.DC());
    const int32_t font = ScaleForDpi(35, dpi), box = ScaleForDpi(150, dpi);
    const int32_t margin = std::max(0, box - Widest24HourTextWidth(form->ScreenFrame));
    const int32_t clockLeft = w - box;  // "12:00:00" fits the box at every scale
    const int32_t right = hideClock ? w - margin : clockLeft - font;
    ASSERT_GT(WidthW(dc, form->PictureCaption.Whole()), right - margin) << "the folder's name must not fit";
    Lit caption, clock, elsewhere;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* p = form->ScreenFrame.Row(h - 1 - y) + x * 4;
        if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
        if (!hideClock && x >= clockLeft)
          clock.Add(x, y);
        else if (x < right && y >= h - font)
          caption.Add(x, y);
        else
          elsewhere.Add(x, y);
      }
    EXPECT_EQ(elsewhere.count, 0) << "lit at " << elsewhere.minX << "," << elsewhere.minY;
    ASSERT_GT(caption.count, 0);
    EXPECT_GE(caption.minX, margin);
    EXPECT_LE(caption.minX, margin + ScaleForDpi(6, dpi)) << "the text starts at the margin";
    EXPECT_GE(caption.maxY - caption.minY, font / 2) << "the glyphs are of the scaled font";
    // Cut as long as fits: what is left of the room is less than a few characters' width.
    EXPECT_GE(caption.maxX, right - 3 * font) << "cut far shorter than its room";
    EXPECT_EQ(clock.count > 0, !hideClock);
    TearDown();
  }
}

}  // namespace
}  // namespace corvelle
