// The slide-show controller, driven in-process by calling its handlers and ticking its
// transition by hand: no sleeping, no screenshots.
#include <gtest/gtest.h>
#include <windows.h>
// tlhelp32.h builds on windows.h's types.
#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Random.h"
#include "imaging/PictureLoader.h"
#include "shell/Settings.h"
#include "show/ClockLayout.h"
#include "show/ufmMain.h"
#include "tests/windows/TestSupport.h"
#include "ui/Application.h"

namespace corvelle {
namespace {

constexpr int32_t kW = 160, kH = 120;

// Catalogue picture `index` as the show loads it at the test's screen size.
std::vector<uint8_t> Picture(int32_t index) {
  return CataloguePicture(index, kW, kH);
}

class SlideShow : public testing::Test {
 protected:
  void SetUp() override {
    Application.Initialize();
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\CorvelleScrSaver");
    Settings = TSettings{};
  }
  void TearDown() override {
    if (form) TForm::Free(form);
    form = nullptr;
    Pump();
    Settings = TSettings{};
    ClockTextSource = ClockText;
    ShowPictureLoader = LoadPicture;
    Application.OnException.Clear();
  }

  // Creates the form (its FormCreate loads the settings: there are none, so the defaults),
  // then applies `settings` and delivers the first size notification.
  void Start(const TSettings& settings, uint32_t seed = 1, int32_t width = kW, int32_t height = kH) {
    form = TForm::New<TfmSlideShow>();
    Settings = settings;
    form->Handle();  // the window exists, hidden: WM_EFFECT_DONE needs it
    RandSeed(seed);
    int32_t w = width, h = height;
    bool resize = true;
    form->FormCanResize(form, w, h, resize);
    EXPECT_TRUE(resize);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_TRUE(DeliverStart(form->Handle()));
  }
  void Tick() { form->Transition->Timer->Fire(); }
  // Runs the running transition to its end and lets WM_EFFECT_DONE free it.
  void Finish() {
    ASSERT_NE(form->Transition, nullptr);
    form->Transition->Aborted = true;
    Tick();
    Pump();
    ASSERT_EQ(form->Transition, nullptr);
  }

  TfmSlideShow* form = nullptr;
};

// The threads of this process, as the system lists them.
int ProcessThreads() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

// The show makes its drawing threads once, with its buffers, hands them to every transition,
// and a show ended in the middle of a transition takes them all with it.
TEST_F(SlideShow, TheDrawingThreadsComeWithTheShowAndEndWithItMidTransition) {
  TSettings s;
  s.RotozoomEnabled = true;
  s.SmoothEnabled = true;
  Start(s);
  ASSERT_NE(form->Bands, nullptr);
  EXPECT_EQ(form->Bands->Threads(), TBandPool::DefaultThreads());
  EXPECT_EQ(form->Transition->Bands, form->Bands.get());
  for (int tick = 0; tick < 5; ++tick) Tick();
  ASSERT_NE(form->Transition, nullptr) << "the transition is still running";
  const int during = ProcessThreads(), workers = form->Bands->Threads() - 1;
  ASSERT_GT(during, workers);
  TForm::Free(form);
  form = nullptr;
  EXPECT_EQ(ProcessThreads(), during - workers) << "a drawing thread outlived the show";
}

TEST_F(SlideShow, FirstOutgoingPictureIsZeroAndFirstIncomingOneOfTheOthers) {
  Start(TSettings{});
  EXPECT_EQ(Bytes(form->FromPicture), Picture(0));
  EXPECT_GE(form->CurrentIndex, 1);
  EXPECT_LE(form->CurrentIndex, 29);
  EXPECT_EQ(form->NextIndex, form->CurrentIndex);
  EXPECT_EQ(Bytes(form->ToPicture), Picture(form->CurrentIndex));
  EXPECT_FALSE(form->FirstShow);
  ASSERT_NE(form->Transition, nullptr);
  EXPECT_NE(dynamic_cast<TMaskEff*>(form->Transition), nullptr);
  EXPECT_FALSE(form->ChangePicTimer.Enabled());
  EXPECT_FALSE(form->StatTimer.Enabled());
}

TEST_F(SlideShow, WithoutMotionTheFirstDissolveStartsFromBlackAndPictureZeroIsNeverShown) {
  TSettings s;
  s.RotozoomEnabled = false;
  Start(s);
  const auto to = Bytes(form->ToPicture);
  const auto zero = Picture(0);
  bool someBlack = false;
  for (int tick = 0; form->Transition && tick < 400; ++tick) {
    Tick();
    const auto frame = Bytes(form->EffectFrame);
    // Every frame mixes the incoming picture over black: no byte exceeds the incoming one.
    for (size_t i = 0; i < frame.size(); ++i) ASSERT_LE(frame[i], to[i]) << "tick " << tick << " byte " << i;
    if (tick == 0) someBlack = std::count(frame.begin(), frame.end(), 0) > static_cast<long>(frame.size() / 8);
    EXPECT_NE(frame, zero);
    Pump();
  }
  EXPECT_TRUE(someBlack);
  EXPECT_EQ(Bytes(form->EffectFrame), to);
}

TEST_F(SlideShow, WithMotionTheFirstFramesShowPictureZero) {
  Start(TSettings{});
  Tick();
  // Frame 1 draws the outgoing picture unmoved; the mask lets the new one in only where low.
  const auto frame = Bytes(form->EffectFrame);
  const auto zero = Picture(0);
  size_t same = 0;
  for (size_t i = 0; i < frame.size(); i += 4) same += std::memcmp(&frame[i], &zero[i], 3) == 0;
  EXPECT_GT(same, frame.size() / 4 / 4) << "too few pixels of picture 0 on the first frame";
}

TEST_F(SlideShow, TheZoomInShowsPictureZeroUnmovedOnItsFirstFrame) {
  TSettings s;
  s.ShowNewEffectsEnabled = false;
  s.SmoothEnabled = false;
  Start(s);
  ASSERT_NE(dynamic_cast<TZoomIN*>(form->Transition), nullptr);
  EXPECT_EQ(form->Transition->Frames, 128);
  EXPECT_EQ(form->Transition->Interval, 32);
  Tick();
  EXPECT_EQ(Bytes(form->EffectFrame), Picture(0));
}

TEST_F(SlideShow, PictureChangesFollowTheCycleOfTimersAndNeverRepeatConsecutively) {
  Start(TSettings{}, 12345);
  std::vector<int32_t> shown{0, form->CurrentIndex};  // picture 0 is the first outgoing one
  Finish();
  for (int change = 0; change < 400; ++change) {
    // Holding: both timers on, no transition.
    ASSERT_TRUE(form->ChangePicTimer.Armed());
    ASSERT_EQ(form->ChangePicTimer.Interval(), 4000);
    ASSERT_TRUE(form->StatTimer.Armed());
    ASSERT_EQ(form->StatTimer.Interval(), 33);
    const auto previousTarget = Bytes(form->ToPicture);
    ASSERT_EQ(Bytes(form->EffectFrame), previousTarget);

    form->ChangePicTimerTimer(&form->ChangePicTimer);
    // Running: both timers off; the outgoing picture is the one that came in last.
    ASSERT_FALSE(form->ChangePicTimer.Enabled());
    ASSERT_FALSE(form->StatTimer.Enabled());
    ASSERT_EQ(Bytes(form->FromPicture), previousTarget);
    ASSERT_NE(form->CurrentIndex, shown.back());
    shown.push_back(form->CurrentIndex);
    Finish();
  }
  const std::set<int32_t> distinct(shown.begin(), shown.end());
  EXPECT_EQ(distinct.size(), 30u) << "every picture comes up over a long run";
}

TEST_F(SlideShow, WhileATransitionRunsOnlyItsFramesArePresented) {
  Start(TSettings{});
  EXPECT_FALSE(form->StatTimer.Enabled());
  const int32_t frames = form->Transition->Frames;
  int ticks = 0;
  while (form->Transition && ticks <= frames) {
    Tick();
    ++ticks;
    EXPECT_FALSE(form->StatTimer.Enabled());
    Pump();
  }
  EXPECT_EQ(ticks, frames);
  EXPECT_EQ(form->Transition, nullptr);
  EXPECT_TRUE(form->StatTimer.Armed());
}

TEST_F(SlideShow, ImageDurationZeroMakesOneTransitionThenAStillPictureWithARunningClock) {
  TSettings s;
  s.ImageDuration = 0;
  // The period comes from the settings as FormCreate loads them.
  HKEY key;
  RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\CorvelleScrSaver", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  for (const auto& f : kSettingFields) {
    const DWORD v = StoredValue(s, f);
    RegSetValueExA(key, f.Name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  }
  RegCloseKey(key);
  Start(s);
  Finish();
  EXPECT_EQ(form->ChangePicTimer.Interval(), 0);
  EXPECT_TRUE(form->ChangePicTimer.Enabled());
  EXPECT_FALSE(form->ChangePicTimer.Armed()) << "a period of 0 is never armed";
  EXPECT_TRUE(form->StatTimer.Armed());
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\CorvelleScrSaver");
}

// The blue, green and red bytes of 32-bit pixels: what a window shows of them.
std::vector<uint8_t> ColourBytes(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) out.insert(out.end(), pixels.begin() + i, pixels.begin() + i + 3);
  return out;
}

// Loads as the show does until the load given, from which on every load fails as a
// missing resource does.
int loadsLeft = 0;
void FailingLoader(int32_t index, TFastDIB& dest, TJpegFriend& decoder, TFastDIB& decodeBuffer) {
  if (loadsLeft > 0) {
    --loadsLeft;
    LoadPicture(index, dest, decoder, decodeBuffer);
    return;
  }
  LoadPicture(PictureCount, dest, decoder, decodeBuffer);  // no such resource
}

TEST_F(SlideShow, AFailedLoadFreesItsTransitionAtOnceAndTheShowStandsStill) {
  Start(TSettings{});
  Finish();
  const int32_t current = form->CurrentIndex;
  const auto onScreen = Bytes(form->EffectFrame);
  ShowPictureLoader = FailingLoader;
  loadsLeft = 0;
  std::vector<std::string> reported;
  Application.OnException = TEvent<const std::string&>::Of(
      [](void* list, const std::string& text) { static_cast<std::vector<std::string>*>(list)->push_back(text); },
      &reported);

  // The timer's tick, as the message loop runs it: the error reaches the error box.
  GuardCallback([&] { form->ChangePicTimer.Fire(); });
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], "Resource 1130 not found.");
  EXPECT_EQ(form->Transition, nullptr) << "the transition made for the failed change is left behind";
  EXPECT_FALSE(form->ChangePicTimer.Enabled());
  EXPECT_FALSE(form->StatTimer.Enabled());
  EXPECT_EQ(form->CurrentIndex, current);
  EXPECT_EQ(form->NextIndex, current);
  EXPECT_EQ(Bytes(form->EffectFrame), onScreen);
  EXPECT_FALSE(Pump()) << "a failed load does not end the show";

  // Nothing of the failed change remains: a later change runs as any other.
  ShowPictureLoader = LoadPicture;
  form->ChangePicTimerTimer(&form->ChangePicTimer);
  ASSERT_NE(form->Transition, nullptr);
  EXPECT_NE(form->CurrentIndex, current);
  EXPECT_EQ(Bytes(form->FromPicture), onScreen);
  Finish();
}

TEST_F(SlideShow, AFailedLoadOfTheFirstIncomingPictureHoldsPictureZeroUnderTheErrorBox) {
  ShowPictureLoader = FailingLoader;
  loadsLeft = 1;  // picture 0 loads, the first incoming one does not
  std::vector<std::string> reported;
  Application.OnException = TEvent<const std::string&>::Of(
      [](void* list, const std::string& text) { static_cast<std::vector<std::string>*>(list)->push_back(text); },
      &reported);
  TSettings s;
  s.HideClock = true;  // the window shows EffectFrame exactly
  form = TForm::New<TfmSlideShow>();
  Settings = s;
  form->Handle();
  TFastDIB window;
  window.Allocate(kW, kH, 32);
  form->PresentTarget = static_cast<HDC>(window.DC());
  int32_t w = kW, h = kH;
  bool resize = true;
  form->FormCanResize(form, w, h, resize);  // the size notification loads nothing, and raises nothing
  EXPECT_FALSE(form->FirstShow);
  EXPECT_TRUE(reported.empty());
  ASSERT_TRUE(DeliverStart(form->Handle()));
  ASSERT_EQ(reported.size(), 1u) << "the error reaches the error box";
  EXPECT_EQ(reported[0], "Resource 1130 not found.");
  EXPECT_EQ(form->Transition, nullptr);
  EXPECT_EQ(Bytes(form->FromPicture), Picture(0));
  EXPECT_EQ(Bytes(form->EffectFrame), Picture(0));
  EXPECT_EQ(Bytes(form->ToPicture), Picture(0));
  EXPECT_EQ(ColourBytes(Bytes(window)), ColourBytes(Picture(0))) << "picture 0 is on screen under the box";
  EXPECT_EQ(form->CurrentIndex, 0);
  EXPECT_FALSE(Pump()) << "the show goes on";
  form->PresentTarget = nullptr;
}

// The window stands on the screen when the first picture is loaded, not only after it.
std::vector<bool> visibleAtLoad;
HWND loadWindow = nullptr;
void RecordingLoader(int32_t index, TFastDIB& dest, TJpegFriend& decoder, TFastDIB& decodeBuffer) {
  visibleAtLoad.push_back(IsWindowVisible(loadWindow) != FALSE);
  LoadPicture(index, dest, decoder, decodeBuffer);
}

TEST_F(SlideShow, TheWindowIsUpBeforeTheFirstPictureIsLoaded) {
  ShowPictureLoader = RecordingLoader;
  visibleAtLoad.clear();
  form = TForm::New<TfmSlideShow>();
  Settings = TSettings{};
  loadWindow = form->Handle();
  RandSeed(1);
  form->Show();  // the first size notification comes while the window is shown
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_TRUE(visibleAtLoad.empty()) << "nothing is loaded before the window is up";
  EXPECT_EQ(form->Transition, nullptr);
  const auto effect = Bytes(form->EffectFrame);
  EXPECT_FALSE(effect.empty());
  EXPECT_EQ(std::count(effect.begin(), effect.end(), 0), static_cast<long>(effect.size())) << "black";
  ASSERT_TRUE(DeliverStart(form->Handle()));
  EXPECT_EQ(visibleAtLoad, (std::vector<bool>{true, true})) << "picture 0, then the first incoming one";
  ASSERT_NE(form->Transition, nullptr);
  EXPECT_EQ(Bytes(form->FromPicture), CataloguePicture(0, form->FromPicture.Width(), form->FromPicture.Height()));
  form->Hide();
  Application.OnMessage.Clear();
}

TEST(ChangePicInterval, SecondsToMillisecondsWithoutWrapping) {
  EXPECT_EQ(ChangePicInterval(4), 4000);
  EXPECT_EQ(ChangePicInterval(0), 0);
  EXPECT_EQ(ChangePicInterval(-1), 0);
  EXPECT_EQ(ChangePicInterval(INT32_MIN), 0);
  EXPECT_EQ(ChangePicInterval(2147483), 2147483000);
  EXPECT_EQ(ChangePicInterval(2147484), INT32_MAX);
  EXPECT_EQ(ChangePicInterval(INT32_MAX), INT32_MAX);
}

TEST_F(SlideShow, LaterSizeNotificationsChangeNothing) {
  Start(TSettings{});
  int32_t w = 640, h = 480;
  bool resize = true;
  form->FormCanResize(form, w, h, resize);
  EXPECT_TRUE(resize);
  EXPECT_EQ(w, 640);
  for (TFastDIB* b : {&form->EffectFrame, &form->ScreenFrame, &form->FromPicture, &form->ToPicture}) {
    EXPECT_EQ(b->Width(), kW);
    EXPECT_EQ(b->Height(), kH);
  }
}

// ---- presentation ------------------------------------------------------------------------

// The clock the presentation tests set by hand.
std::string gClockText = "12:00:00";
std::string TestClock() {
  return gClockText;
}

// 19:07:32 in the format the test names, whatever the locale's own is.
std::string (*FixedClock(const char* format))() {
  static const char* fixedFormat;
  fixedFormat = format;
  return [] {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 18;
    t.wHour = 19;
    t.wMinute = 7;
    t.wSecond = 32;
    return FormatTimeOfDay(&t, fixedFormat);
  };
}

// A black frame of the screen's size with the clock's drawing state, as the show sets it up.
void ClockFrame(TFastDIB& frame, int32_t width, int32_t height) {
  frame.Allocate(width, height, 32);
  frame.SetFont("Verdana", kClockMetrics.FontHeight);
  frame.SetTextColor(65280);
  SetBkMode(static_cast<HDC>(frame.DC()), TRANSPARENT);
}

// The colour bytes of every pixel, in on-screen order: what a window shows of a buffer.
std::vector<uint8_t> Colours(const TFastDIB& b) {
  std::vector<uint8_t> out;
  for (int32_t row = 0; row < b.AbsHeight(); ++row)
    for (int32_t x = 0; x < b.Width(); ++x) out.insert(out.end(), b.Row(row) + 4 * x, b.Row(row) + 4 * x + 3);
  return out;
}

class Presentation : public SlideShow {
 protected:
  // Starts the show with its presentations drawn into `window`, a bitmap of the screen's size
  // that keeps whatever reaches it, as a window does; the clock reads gClockText.
  void StartPresenting(const TSettings& settings) {
    gClockText = "12:00:00";
    Start(settings);
    window.Allocate(kW, kH, 32);
    ClockTextSource = TestClock;
    form->PresentTarget = static_cast<HDC>(window.DC());
    model.Allocate(kW, kH, 32);
    model.SetFont("Verdana", 35);
    model.SetTextColor(65280);
    SetBkMode(static_cast<HDC>(model.DC()), TRANSPARENT);
  }
  // What every presentation drew before it learnt to skip unchanged pixels: a whole copy of
  // EffectFrame with the clock over it.
  std::vector<uint8_t> FullPresentation() {
    model.CopyRect(form->EffectFrame, 0, 0, kW, kH, 0, 0);
    if (!Settings.HideClock) {
      const TClockPosition at = ClockPosition(model.TextWidth(gClockText), model.TextWidth("00:00:00"), kW, kH);
      model.TextOut(at.X, at.Y, gClockText);
    }
    return Colours(model);
  }
  void Hold() { form->StatTimerTimer(&form->StatTimer); }

  TFastDIB window, model;
};

// At every moment the window shows what a full presentation of the current EffectFrame and
// clock text shows: through a whole transition (the clock changing part-way), while holding
// (ticks with and without a new text), and when repainted after an invalidation.
TEST_F(Presentation, TheWindowAlwaysShowsTheWholeFrameWithTheCurrentClock) {
  for (bool hideClock : {false, true}) {
    SCOPED_TRACE(hideClock ? "clock hidden" : "clock shown");
    TSettings s;
    s.HideClock = hideClock;
    StartPresenting(s);
    for (int tick = 0; form->Transition && tick < 400; ++tick) {
      if (tick % 7 == 3) gClockText = "12:00:0" + std::to_string(tick % 10);
      Tick();
      ASSERT_EQ(Colours(window), FullPresentation()) << "tick " << tick;
      Pump();
    }
    ASSERT_EQ(form->Transition, nullptr);
    for (int hold = 0; hold < 20; ++hold) {
      if (hold % 5 == 2) gClockText = "12:00:1" + std::to_string(hold % 10);
      Hold();
      ASSERT_EQ(Colours(window), FullPresentation()) << "holding tick " << hold;
    }
    TFastDIB repainted;
    repainted.Allocate(kW, kH, 32);
    form->PaintScreen(static_cast<HDC>(repainted.DC()));
    EXPECT_EQ(Colours(repainted), FullPresentation()) << "a repaint draws the whole frame";
    TearDown();
  }
}

// Holding a picture, nothing reaches the window until the clock's text changes, and then
// only the clock's band at the bottom; with the clock hidden nothing at all.
TEST_F(Presentation, HoldingAPictureDrawsOnlyANewClockText) {
  for (bool hideClock : {false, true}) {
    SCOPED_TRACE(hideClock ? "clock hidden" : "clock shown");
    TSettings s;
    s.HideClock = hideClock;
    StartPresenting(s);
    Finish();
    std::memset(window.Bits(), 0x5A, window.SizeBytes());
    const auto untouched = Bytes(window);
    for (int hold = 0; hold < 3; ++hold) Hold();
    EXPECT_EQ(Bytes(window), untouched) << "the same clock text drew something";

    gClockText = "12:00:01";
    Hold();
    const auto after = Bytes(window);
    const size_t stride = static_cast<size_t>(window.Stride());
    // Storage is bottom-up: the clock's cell is the first 35 storage rows.
    size_t firstChanged = after.size(), lastChanged = 0;
    for (size_t i = 0; i < after.size(); ++i)
      if (after[i] != untouched[i]) firstChanged = std::min(firstChanged, i), lastChanged = i;
    if (hideClock) {
      EXPECT_EQ(firstChanged, after.size()) << "a hidden clock drew something";
    } else {
      ASSERT_LT(firstChanged, after.size()) << "the new clock text was not drawn";
      EXPECT_LT(lastChanged / stride, 35u + 35u) << "rows far above the clock's cell were drawn again";
    }
    TearDown();
  }
}

TEST_F(Presentation, EffectFrameNeverHoldsTheClockAndTheClockStaysInItsBoxAtTheBottomRight) {
  StartPresenting(TSettings{});
  ClockTextSource = FixedClock("HH:mm:ss");
  Finish();
  // A black frame shows the green glyphs plainly.
  std::memset(form->EffectFrame.Bits(), 0, form->EffectFrame.SizeBytes());
  const auto effect = Bytes(form->EffectFrame);
  form->PresentFrame();
  EXPECT_EQ(Bytes(form->EffectFrame), effect) << "EffectFrame never holds the clock";

  int green = 0, lowestRowFromTop = -1;
  for (int32_t row = 0; row < window.Height(); ++row) {
    const int32_t yFromTop = window.Height() - 1 - row;
    for (int32_t x = 0; x < window.Width(); ++x) {
      const uint8_t* p = window.Row(row) + x * 4;
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
      ASSERT_GE(x, kW - 150) << "clock pixel left of its box at y " << yFromTop;
      ASSERT_GE(yFromTop, kH - 35) << "clock pixel above its box at x " << x;
      EXPECT_EQ(p[0], 0);
      EXPECT_EQ(p[2], 0);
      ++green;
      lowestRowFromTop = std::max(lowestRowFromTop, yFromTop);
    }
  }
  EXPECT_GT(green, 50);
  EXPECT_GE(lowestRowFromTop, kH - 12) << "the 35-pixel cell ends at the bottom edge";
}

struct ClockCase {
  const char* name;
  const char* format;
  const char* text;
  bool fits;
};

class ClockOnTheFrame : public SlideShow, public testing::WithParamInterface<ClockCase> {};

TEST_P(ClockOnTheFrame, FitsInItsBoxOrEndsWithTheMarginOfA24HourTextNeverCut) {
  constexpr int32_t w = 400, h = 120;
  ClockTextSource = FixedClock(GetParam().format);
  Start(TSettings{}, 1, w, h);
  Finish();
  std::memset(form->EffectFrame.Bits(), 0, form->EffectFrame.SizeBytes());
  TFastDIB window;
  window.Allocate(w, h, 32);
  form->PresentTarget = static_cast<HDC>(window.DC());
  form->PresentFrame();
  const std::string text = ClockTextSource();
  ASSERT_EQ(text, GetParam().text);
  const int32_t width = form->ScreenFrame.TextWidth(text);
  ASSERT_EQ(width > kClockMetrics.BoxWidth, !GetParam().fits) << text << " is " << width << " pixels wide";

  TFastDIB expected;
  ClockFrame(expected, w, h);
  if (GetParam().fits) {
    // Exactly what a text that fits has always been: drawn 150 pixels left of the edge.
    expected.TextOut(w - 150, h - 35, text);
  } else {
    // The whole text, as drawn where it has room, moved left so that it ends as far from
    // the edge as a 24-hour text ends in the box (Verdana's figures are all one width).
    const int32_t margin = 150 - form->ScreenFrame.TextWidth("19:07:32");
    ASSERT_GT(margin, 0);
    TFastDIB alone;
    ClockFrame(alone, width, h);
    alone.TextOut(0, h - 35, text);
    expected.CopyRect(alone, w - width - margin, 0, width, h, 0, 0);
  }
  EXPECT_EQ(Colours(window), Colours(expected)) << text;
}

// Seen as the user sees it: the glyphs of a 12-hour text end where those of a 24-hour text
// end, give or take the letters' own side bearings, not against the edge.
TEST_F(SlideShow, AMovedClockTextEndsWhereA24HourTextEnds) {
  constexpr int32_t w = 400, h = 120;
  const auto rightmostGlyph = [&](const char* format) {
    ClockTextSource = FixedClock(format);
    Start(TSettings{}, 1, w, h);
    Finish();
    std::memset(form->EffectFrame.Bits(), 0, form->EffectFrame.SizeBytes());
    TFastDIB window;
    window.Allocate(w, h, 32);
    form->PresentTarget = static_cast<HDC>(window.DC());
    form->PresentFrame();
    int rightmost = -1;
    for (int32_t row = 0; row < h; ++row)
      for (int32_t x = 0; x < w; ++x)
        if (window.Row(row)[x * 4 + 1]) rightmost = std::max(rightmost, x);
    TearDown();
    return rightmost;
  };
  const int twentyFour = rightmostGlyph("HH:mm:ss"), twelve = rightmostGlyph("h:mm:ss tt");
  ASSERT_GT(twentyFour, 0);
  EXPECT_LE(twelve, w - 8) << "the 12-hour text ends against the edge";
  EXPECT_NEAR(twelve, twentyFour, 4);
}

INSTANTIATE_TEST_SUITE_P(Formats, ClockOnTheFrame,
                         testing::Values(ClockCase{"TwentyFourHours", "HH:mm:ss", "19:07:32", true},
                                         ClockCase{"TwelveHours", "h:mm:ss tt", "7:07:32 PM", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvelle
