// The show as a window, driven in-process: its hook, cursor, background and activation.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/Random.h"
#include "shell/Settings.h"
#include "show/ufmMain.h"
#include "tests/windows/TestSupport.h"
#include "ui/Application.h"

namespace corvelle {
namespace {

// The cursor's display count, read without changing it.
int CursorCount() {
  // ShowCursor returns the count after its change, so one is taken off to get the count before.
  // From 0 the first call gives 1, the result is 0, and the second call puts the 0 back.
  const int count = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  return count;
}

// Makes one show form for each test and drives it without a message loop: messages go to the hook
// or the window directly, and TakeQuitRequest tells whether the show asked to end.
class ShowWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    Application.Initialize();
    Settings = TSettings{};
    form = TForm::New<TfmSlideShow>();
    Settings = TSettings{};  // whatever the prefix's registry held
  }
  void TearDown() override {
    // Hiding gives the cursor back and removes the hook, so it comes before the form is freed.
    if (form->Visible()) form->Hide();
    TForm::Free(form);
    // Freeing the form asks to quit. The request is taken here, or the next test would find it and
    // believe that its own show had ended.
    TakeQuitRequest();
    Application.OnMessage.Clear();
  }
  // Passes one message to the hook without dispatching it to the window, and returns whether that
  // asked to quit. The request is consumed, so consecutive calls don't affect each other. The form
  // has to be shown, because the hook is removed on hiding.
  bool Hook(int message, WPARAM wParam = 0, LPARAM lParam = 0) {
    MSG msg{form->Handle(), static_cast<UINT>(message), wParam, lParam, 0, {0, 0}};
    bool handled = false;
    EXPECT_TRUE(Application.OnMessage.Assigned());
    Application.OnMessage(msg, handled);
    EXPECT_FALSE(handled) << "the hook never marks a message handled";
    return TakeQuitRequest();
  }

  // A test that frees the form has to put a new one here, since TearDown uses the pointer
  // unchecked.
  TfmSlideShow* form = nullptr;
};

TEST_F(ShowWindowTest, CoversTheScreenWithoutBorderAndWithoutTaskBarButton) {
  form->Show();
  TakeQuitRequest();
  RECT r;
  GetWindowRect(form->Handle(), &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
  const LONG style = GetWindowLongW(form->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU));
  // An owned window without WS_EX_APPWINDOW gets no task-bar button, so this check and the one for
  // the owner belong together.
  EXPECT_FALSE(GetWindowLongW(form->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_EQ(GetWindow(form->Handle(), GW_OWNER), Application.Handle());
}

TEST_F(ShowWindowTest, HookEndsTheShowOnTheMessagesOfTheTable) {
  form->Show();
  ASSERT_FALSE(TakeQuitRequest()) << "showing the window must not end the show";
  // With both parameters 0 the activation messages mean a loss of activation to an unknown window,
  // which counts as leaving the program. For the other messages the kind alone decides.
  for (int m :
       {WM_ACTIVATE, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_LBUTTONDOWN,
        WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_XBUTTONDOWN, WM_XBUTTONDBLCLK, WM_NCXBUTTONDOWN, WM_NCXBUTTONDBLCLK})
    EXPECT_TRUE(Hook(m, 0, 0)) << std::hex << m;
  // Releasing a mouse button doesn't end the show, though releasing a key does. The wheel and
  // characters are ignored too.
  for (int m : {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP, WM_XBUTTONUP, WM_NCXBUTTONUP, WM_MOUSEWHEEL, WM_MOUSEHWHEEL,
                WM_CHAR, WM_TIMER, WM_PAINT, WM_NULL, WM_USER + 292})
    EXPECT_FALSE(Hook(m, 0, 0)) << std::hex << m;
}

TEST_F(ShowWindowTest, HookAppliesTheMouseRuleFromTheStartPosition) {
  form->Show();
  TakeQuitRequest();
  const POINT s = form->StartCursorPos;
  POINT now;
  // Compared with the position noted on showing, so the real cursor must not move in between.
  GetCursorPos(&now);
  EXPECT_EQ(s.x, now.x);
  EXPECT_EQ(s.y, now.y);

  Settings.MouseMoveExit = false;
  EXPECT_FALSE(Hook(WM_MOUSEMOVE, 0, MAKELPARAM(s.x + 100, s.y + 100)));
  Settings.MouseMoveExit = true;
  // Each axis is judged by itself: 5 pixels on both are allowed, although the straight distance is
  // about 7, while 6 on either one ends the show.
  EXPECT_FALSE(Hook(WM_MOUSEMOVE, 0, MAKELPARAM(s.x + 5, s.y - 5)));
  EXPECT_TRUE(Hook(WM_MOUSEMOVE, 0, MAKELPARAM(s.x + 6, s.y)));
  EXPECT_TRUE(Hook(WM_MOUSEMOVE, 0, MAKELPARAM(s.x, s.y + 6)));
}

TEST_F(ShowWindowTest, CursorHiddenOnShowAndShownAgainOnHide) {
  const int before = CursorCount();
  form->Show();
  // Checked as a difference of exactly one, since the count need not start at 0. Hiding twice for
  // one show would leave the cursor invisible afterwards.
  EXPECT_EQ(CursorCount(), before - 1);
  form->Hide();
  EXPECT_EQ(CursorCount(), before);
  EXPECT_FALSE(Application.OnMessage.Assigned());
}

TEST_F(ShowWindowTest, EraseBackgroundAnswersOneAndDrawsNothing) {
  form->Show();
  TakeQuitRequest();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context, because a fresh memory context holds a monochrome bitmap and
  // would give a monochrome one.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, 8, 8};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

  // The answer 1 tells Windows that the background is done. The white bitmap stands in for the
  // window, so any erasing would show as a changed pixel.
  EXPECT_EQ(SendMessageW(form->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(GetPixel(dc, x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;

  // A bitmap can't be deleted while it is selected into a context, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

// A thread of another process: the main thread of a copy of this program that never runs.
struct OtherProcess {
  PROCESS_INFORMATION info{};
  OtherProcess() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Should the copy ever be resumed, it would only list its tests and not run them, which would
    // start further copies.
    std::wstring command = std::wstring(L"\"") + path + L"\" --gtest_list_tests";
    // The suspended process has a real main thread with an id, and that is all the tests need.
    // CreateProcessW may write to the command line, so it gets a buffer that can be changed.
    EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                               &startup, &info));
  }
  ~OtherProcess() {
    // A suspended process doesn't end by itself, so it is terminated, and waited for briefly
    // before its handles are closed.
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, 5000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
};

TEST_F(ShowWindowTest, AWindowOfThisProcessTakingTheActivationDoesNotEndTheShow) {
  form->Show();
  SetForegroundWindow(form->Handle());
  SetActiveWindow(form->Handle());
  EXPECT_FALSE(TakeQuitRequest());
  // Without the activation the form has none to lose, and the rest of the test would prove
  // nothing.
  ASSERT_EQ(GetActiveWindow(), form->Handle());

  // Another top-level window of the program, as the error box is, takes the activation and
  // gives it back.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  SetActiveWindow(other);
  ASSERT_EQ(GetActiveWindow(), other);
  EXPECT_FALSE(TakeQuitRequest());
  // The activation goes back before the other window is destroyed, so that Windows doesn't have to
  // choose the next active window.
  SetActiveWindow(form->Handle());
  DestroyWindow(other);
  EXPECT_FALSE(TakeQuitRequest());
}

TEST_F(ShowWindowTest, TheActivationLeavingForAnotherProcessEndsTheShow) {
  form->Show();
  TakeQuitRequest();
  const HWND window = form->Handle();
  // The desktop window belongs to another process.
  const HWND desktop = GetDesktopWindow();
  DWORD desktopProcess = 0;
  GetWindowThreadProcessId(desktop, &desktopProcess);
  ASSERT_NE(desktopProcess, GetCurrentProcessId());
  OtherProcess otherProcess;
  // The constructor only records a failed start and goes on. A thread id of 0 would quietly turn
  // its rows into the case of an unknown thread, so the test stops here.
  ASSERT_NE(otherProcess.info.dwThreadId, 0u);

  // WM_ACTIVATE names the other window in lParam, WM_ACTIVATEAPP the other thread's id. The show
  // ends when the activation is being lost and that window or thread is not the program's own; 0
  // counts as foreign.
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool ends;
  };
  const Case cases[] = {
      {WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(desktop), true},
      {WM_ACTIVATE, WA_INACTIVE, 0, true},  // to no window we know
      {WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(Application.Handle()), false},
      {WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(desktop), false},
      {WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(otherProcess.info.dwThreadId), true},
      {WM_ACTIVATEAPP, FALSE, 0, true},
      {WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(GetCurrentThreadId()), false},
      {WM_ACTIVATEAPP, TRUE, static_cast<LPARAM>(otherProcess.info.dwThreadId), false},
  };
  for (const Case& c : cases) {
    // A sent message goes straight to the window procedure and never passes the hook, so the rule
    // has to hold there as well as in the hook, which gets the same rows afterwards.
    SendMessageW(window, c.msg, c.wParam, c.lParam);
    EXPECT_EQ(TakeQuitRequest(), c.ends) << std::hex << c.msg << " " << c.wParam << " " << c.lParam;
  }
  // The same rule for activation messages that reach the hook, WM_NCACTIVATE included.
  for (const Case& c : cases) EXPECT_EQ(Hook(static_cast<int>(c.msg), c.wParam, c.lParam), c.ends) << std::hex << c.msg;
  EXPECT_TRUE(Hook(WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(desktop)));
  EXPECT_FALSE(Hook(WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(window)));
  EXPECT_FALSE(Hook(WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(desktop)));
}

TEST_F(ShowWindowTest, DestroyingTheFormEndsTheShow) {
  form->Show();
  TakeQuitRequest();
  form->Hide();
  TForm::Free(form);
  // Gives TearDown a form to free. The quit request of the old form is still waiting after the new
  // one is made.
  form = TForm::New<TfmSlideShow>();
  EXPECT_TRUE(TakeQuitRequest());
}

// The show on a desktop of several monitors, stood for by a list of monitors: the test's
// own display has one. The second monitor lies over part of the real screen, so that what
// its black window paints can be read back.
class BlackWindowsTest : public ShowWindowTest {
 protected:
  void SetUp() override {
    // Each entry is a rectangle and whether it is the primary. The second one measures 300 by 200,
    // which later tests expect as window and buffer size.
    monitors_ = {{{0, 0, 1024, 768}, true}, {{600, 400, 900, 600}, false}};
    // The function reads the list on each call, so a test can change monitors_ while the show runs
    // and then send WM_DISPLAYCHANGE.
    MonitorList = [] { return monitors_; };
    ShowWindowTest::SetUp();
    // Has to follow the base SetUp, which resets Settings.
    Settings.OtherMonitors = omBlack;
  }
  void TearDown() override {
    // The form goes away while the test's monitor list is still in place; only then does the real
    // one return.
    ShowWindowTest::TearDown();
    MonitorList = &DisplayMonitors;
  }
  // Like Hook, but for any window of the show. The window matters for mouse moves, whose client
  // position is counted from that window's corner.
  bool HookOn(HWND window, int message, WPARAM wParam = 0, LPARAM lParam = 0) {
    MSG msg{window, static_cast<UINT>(message), wParam, lParam, 0, {0, 0}};
    bool handled = false;
    Application.OnMessage(msg, handled);
    EXPECT_FALSE(handled);
    return TakeQuitRequest();
  }
  static RECT Rect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
  }

  // Static so that the lambda can reach it without a capture.
  static inline std::vector<TMonitor> monitors_;
};

TEST_F(BlackWindowsTest, EveryOtherMonitorIsCoveredByABorderlessTopmostBlackWindow) {
  form->Show();
  ASSERT_FALSE(TakeQuitRequest());
  ASSERT_EQ(form->BlackWindows.size(), 1u);
  // The handle is copied because hiding empties the list, and the test still has to ask whether
  // the window is gone.
  const HWND black = form->BlackWindows[0].Window;
  const RECT r = Rect(black);
  EXPECT_EQ(r.left, 600);
  EXPECT_EQ(r.top, 400);
  EXPECT_EQ(r.right, 900);
  EXPECT_EQ(r.bottom, 600);
  EXPECT_TRUE(IsWindowVisible(black));
  const LONG style = GetWindowLongW(black, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU));
  const LONG exStyle = GetWindowLongW(black, GWL_EXSTYLE);
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);
  EXPECT_EQ(GetWindow(black, GW_OWNER), Application.Handle()) << "no task-bar button";
  EXPECT_EQ(GetClassLongPtrW(black, GCLP_HCURSOR), 0) << "no cursor over it";
  EXPECT_EQ(GetActiveWindow(), form->Handle()) << "the show keeps the activation";

  // Never erased; painted black.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(memory, bmp);
  RECT all{0, 0, 8, 8};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(SendMessageW(black, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0), 1);
  EXPECT_EQ(GetPixel(memory, 3, 3) & 0xFFFFFF, 0xFFFFFFu);
  SelectObject(memory, old);
  DeleteObject(bmp);
  DeleteDC(memory);
  // Asks for a paint without erasing, and UpdateWindow has it done at once, so the pixels can be
  // read without a message loop.
  InvalidateRect(black, nullptr, FALSE);
  UpdateWindow(black);
  HDC dc = GetDC(black);
  // The first, middle and last pixel of the 300 by 200 client area.
  for (POINT p : {POINT{0, 0}, POINT{150, 100}, POINT{299, 199}}) EXPECT_EQ(GetPixel(dc, p.x, p.y) & 0xFFFFFF, 0u);
  ReleaseDC(black, dc);
  // An area left invalid after painting would bring WM_PAINT again and again.
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(black, &update, FALSE)) << "one paint is enough";

  form->Hide();
  EXPECT_TRUE(form->BlackWindows.empty());
  EXPECT_FALSE(IsWindow(black));
}

TEST_F(BlackWindowsTest, TheInputRuleHoldsOnThem) {
  form->Show();
  TakeQuitRequest();
  ASSERT_EQ(form->BlackWindows.size(), 1u);
  const HWND black = form->BlackWindows[0].Window;
  for (int m : {WM_KEYDOWN, WM_SYSKEYUP, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN})
    EXPECT_TRUE(HookOn(black, m)) << std::hex << m;
  EXPECT_FALSE(HookOn(black, WM_LBUTTONUP));
  EXPECT_FALSE(HookOn(black, WM_MOUSEWHEEL));

  // Client positions of the black window count from its corner (600, 400) on the screen.
  form->StartCursorPos = {700, 450};
  EXPECT_FALSE(HookOn(black, WM_MOUSEMOVE, 0, MAKELPARAM(190, 40))) << "without MouseMoveExit";
  Settings.MouseMoveExit = true;
  // Client (100, 50) plus the corner (600, 400) is (700, 450), the start itself. The next lines
  // move 5 pixels on both axes, which is allowed, then 6 on one, which is not.
  EXPECT_FALSE(HookOn(black, WM_MOUSEMOVE, 0, MAKELPARAM(100, 50)));
  EXPECT_FALSE(HookOn(black, WM_MOUSEMOVE, 0, MAKELPARAM(105, 45)));
  EXPECT_TRUE(HookOn(black, WM_MOUSEMOVE, 0, MAKELPARAM(106, 50)));
  EXPECT_TRUE(HookOn(black, WM_MOUSEMOVE, 0, MAKELPARAM(100, 44)));
  // The same client position on the show's own window is a screen position.
  EXPECT_TRUE(HookOn(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(100, 50)));
}

TEST_F(BlackWindowsTest, LosingTheActivationToAnotherProcessEndsTheShowToItsOwnWindowsDoesNot) {
  form->Show();
  TakeQuitRequest();
  const HWND black = form->BlackWindows[0].Window;
  SendMessageW(black, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(form->Handle()));
  EXPECT_FALSE(TakeQuitRequest()) << "activation moving to the show's own window";
  SendMessageW(black, WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(GetCurrentThreadId()));
  EXPECT_FALSE(TakeQuitRequest());
  SendMessageW(black, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_TRUE(TakeQuitRequest()) << "activation going to a window of another thread";
  // The desktop window belongs to another process.
  SendMessageW(black, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(GetDesktopWindow()));
  EXPECT_TRUE(TakeQuitRequest());
  SendMessageW(black, WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_TRUE(TakeQuitRequest());
  // A click must not take the activation from the show's main window. MA_NOACTIVATE still lets the
  // button message through, so the click can end the show.
  EXPECT_EQ(
      SendMessageW(black, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(black), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
      MA_NOACTIVATE);
}

TEST_F(BlackWindowsTest, ADisplayChangeMakesThemAgainAndTheShowKeepsItsBuffers) {
  form->Show();
  TakeQuitRequest();
  ASSERT_EQ(form->BlackWindows.size(), 1u);
  const HWND before = form->BlackWindows[0].Window;
  const int32_t width = form->EffectFrame.Width(), height = form->EffectFrame.Height();
  // Rules out that the comparison below only finds two empty buffers equal.
  ASSERT_GT(width, 0);

  // The old second monitor is gone, and one lies on each side of the primary. Positions left of
  // the primary are negative. The black windows follow the order of this list with the primary
  // left out.
  monitors_ = {{{-300, 0, 0, 200}, false}, {{0, 0, 1024, 768}, true}, {{1024, 0, 1324, 300}, false}};
  SendMessageW(form->Handle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1324, 768));
  ASSERT_EQ(form->BlackWindows.size(), 2u);
  EXPECT_FALSE(IsWindow(before));
  const RECT a = Rect(form->BlackWindows[0].Window), b = Rect(form->BlackWindows[1].Window);
  EXPECT_EQ(a.left, -300);
  EXPECT_EQ(a.right, 0);
  EXPECT_EQ(b.left, 1024);
  EXPECT_EQ(b.bottom, 300);
  // The desktop became wider, but the primary monitor did not change, so the running show must not
  // allocate its buffers anew.
  EXPECT_EQ(form->EffectFrame.Width(), width);
  EXPECT_EQ(form->EffectFrame.Height(), height);
  EXPECT_EQ(form->ScreenFrame.Width(), width);
  EXPECT_FALSE(TakeQuitRequest()) << "a change of the monitors does not end the show";

  // Back to one monitor: no black window is left.
  monitors_ = {{{0, 0, 1024, 768}, true}};
  SendMessageW(form->Handle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
  EXPECT_TRUE(form->BlackWindows.empty());
}

// With OtherMonitors 1 or 2 each other monitor gets a further show of the same class.
class OtherShowsTest : public BlackWindowsTest {
 protected:
  void SetUp() override {
    BlackWindowsTest::SetUp();
    // Replaces the omBlack that the base SetUp chose.
    Settings.OtherMonitors = omOwnShow;
  }
  // Shows the form and delivers the starts of every show.
  TfmSlideShow& ShowAndStart() {
    form->Show();
    EXPECT_FALSE(TakeQuitRequest());
    EXPECT_EQ(form->OtherShows.size(), 1u);
    // A failed EXPECT doesn't stop here, so at() is used to throw on an empty list. The reference
    // holds only until the form is hidden or the monitor goes away.
    TfmSlideShow& other = *form->OtherShows.at(0);
    EXPECT_TRUE(DeliverShowMessages([&] { return form->Transition && other.Transition; }));
    return other;
  }
  static void FinishTransition(TfmSlideShow& show) {
    ASSERT_NE(show.Transition, nullptr);
    // Marks the transition as aborted and fires its timer by hand, so it ends on this tick instead
    // of running for its full time.
    show.Transition->Aborted = true;
    show.Transition->Timer->Fire();
  }
};

TEST_F(OtherShowsTest, EachOtherMonitorRunsAShowOfItsOwnAtItsSizeWithoutClockOrActivation) {
  TfmSlideShow& other = ShowAndStart();
  EXPECT_TRUE(form->BlackWindows.empty());
  const HWND window = other.Handle();
  const RECT r = Rect(window);
  EXPECT_EQ(r.left, 600);
  EXPECT_EQ(r.top, 400);
  EXPECT_EQ(r.right, 900);
  EXPECT_EQ(r.bottom, 600);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetWindow(window, GW_OWNER), Application.Handle()) << "no task-bar button";
  EXPECT_EQ(GetActiveWindow(), form->Handle()) << "the primary's show keeps the activation";

  // Its own buffers at its monitor's pixel size, no clock buffer, the primary's draw pool.
  for (const TFastDIB* b : {&other.EffectFrame, &other.FromPicture, &other.ToPicture}) {
    EXPECT_EQ(b->Width(), 300);
    EXPECT_EQ(b->Height(), 200);
  }
  EXPECT_EQ(other.ScreenFrame.Width(), 0);
  EXPECT_EQ(form->ScreenFrame.Width(), form->EffectFrame.Width()) << "the clock stays on the primary";
  EXPECT_EQ(other.Bands, nullptr);
  // The other show owns no pool and its transition borrows the primary's by plain pointer, so it
  // must not outlive the primary's pool.
  EXPECT_EQ(other.Transition->Bands, form->Bands.get());

  // From here on other refers to a show that is gone; only the window handle saved earlier is
  // used.
  form->Hide();
  EXPECT_TRUE(form->OtherShows.empty());
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(OtherShowsTest, TheOtherMonitorNeverStartsWithAPictureThePrimaryShows) {
  // The pictures are drawn at random, so one seed could pass by luck. The seed is set before the
  // shows start, which makes a failing pass repeatable.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    RandSeed(seed);
    TfmSlideShow& other = ShowAndStart();
    EXPECT_EQ(form->OutgoingIndex, 0) << "the primary starts with picture 0";
    for (const int32_t own : {other.OutgoingIndex, other.CurrentIndex}) {
      // A negative index would differ from the primary's pictures as well, so it is ruled out
      // first.
      EXPECT_GE(own, 0);
      EXPECT_NE(own, form->OutgoingIndex) << "seed " << seed;
      EXPECT_NE(own, form->CurrentIndex) << "seed " << seed;
    }
    form->Hide();
    TakeQuitRequest();
  }
}

TEST_F(OtherShowsTest, TheInputRuleHoldsOnThem) {
  TfmSlideShow& other = ShowAndStart();
  const HWND window = other.Handle();
  for (int m : {WM_KEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN}) EXPECT_TRUE(HookOn(window, m)) << std::hex << m;
  Settings.MouseMoveExit = true;
  // Set on the primary form, although the moves are on the other window: the rule has one start
  // position, in screen coordinates, for all the shows.
  form->StartCursorPos = {700, 450};
  EXPECT_FALSE(HookOn(window, WM_MOUSEMOVE, 0, MAKELPARAM(105, 45)));
  EXPECT_TRUE(HookOn(window, WM_MOUSEMOVE, 0, MAKELPARAM(106, 50)));
  EXPECT_EQ(
      SendMessageW(window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
      MA_NOACTIVATE);
  SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(form->Handle()));
  EXPECT_FALSE(TakeQuitRequest()) << "activation moving to the primary's show";
  SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(GetDesktopWindow()));
  EXPECT_TRUE(TakeQuitRequest());
}

TEST_F(OtherShowsTest, TheirChangesFallBetweenThePrimarysAfterTheFirst) {
  Settings.ImageDuration = 6;
  TfmSlideShow& other = ShowAndStart();
  FinishTransition(*form);
  FinishTransition(other);
  Pump();
  // The usual 6000 ms plus an offset of 6000 / 2 for the first of one other show. The offset is
  // added once, so the later waits are 6000 and the changes stay interleaved.
  EXPECT_EQ(other.ChangePicTimer.Interval(), 9000) << "half a picture's time later, of two shows";
  EXPECT_TRUE(other.ChangePicTimer.Enabled());
  // Fired by hand, so the test doesn't wait nine seconds.
  other.ChangePicTimer.Fire();
  ASSERT_NE(other.Transition, nullptr);
  FinishTransition(other);
  Pump();
  EXPECT_EQ(other.ChangePicTimer.Interval(), 6000) << "then every picture's time";
}

TEST_F(OtherShowsTest, TheShowsFollowAChangeOfTheMonitors) {
  TfmSlideShow& other = ShowAndStart();
  TfmSlideShow* const kept = &other;
  const int32_t width = form->EffectFrame.Width();

  // The monitor at (600, 400) keeps its rectangle but moves from first to second among the others.
  // Its show has to be recognised by the monitor, not by its place in the list.
  monitors_ = {{{-300, 0, 0, 200}, false}, {{0, 0, 1024, 768}, true}, {{600, 400, 900, 600}, false}};
  SendMessageW(form->Handle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1324, 768));
  ASSERT_EQ(form->OtherShows.size(), 2u);
  EXPECT_EQ(form->OtherShows[1], kept) << "a show whose monitor stays keeps running";
  // The number follows the new place in the list, so the kept show is renumbered without being
  // restarted.
  EXPECT_EQ(kept->ShowNumber, 2);
  TfmSlideShow& added = *form->OtherShows[0];
  EXPECT_EQ(Rect(added.Handle()).left, -300);
  EXPECT_TRUE(DeliverShowMessages([&] { return added.Transition != nullptr; }));
  EXPECT_EQ(added.EffectFrame.Width(), 300);
  EXPECT_EQ(form->EffectFrame.Width(), width) << "the primary keeps its size";

  // Read while both shows still exist, as the next change destroys them.
  const HWND left = added.Handle(), right = kept->Handle();
  monitors_ = {{{0, 0, 1024, 768}, true}};
  SendMessageW(form->Handle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
  EXPECT_TRUE(form->OtherShows.empty());
  EXPECT_FALSE(IsWindow(left));
  EXPECT_FALSE(IsWindow(right));
  EXPECT_TRUE(form->BlackWindows.empty());
  EXPECT_FALSE(TakeQuitRequest());
}

TEST_F(OtherShowsTest, TheSamePictureChangesInStepAtTheMonitorsOwnSize) {
  Settings.OtherMonitors = omSamePicture;
  for (const bool masks : {true, false}) {
    // One pass allows the mask effects and the other the zoom, so both kinds of transition are
    // checked in the mirror.
    Settings.ShowNewEffectsEnabled = masks;
    Settings.RotozoomEnabled = !masks;
    // A show of its own each time: the first change is the one from picture 0.
    const TSettings chosen = Settings;
    TForm::Free(form);
    TakeQuitRequest();
    form = TForm::New<TfmSlideShow>();
    Settings = chosen;
    TfmSlideShow& mirror = ShowAndStart();
    ASSERT_TRUE(mirror.Mirror);
    auto changesInStep = [&] {
      EXPECT_EQ(mirror.CurrentIndex, form->CurrentIndex);
      // The picture is compared with the catalogue's at 300 by 200, so the mirror must scale it
      // for its own monitor and not crop the primary's.
      EXPECT_EQ(Bytes(mirror.ToPicture), CataloguePicture(form->CurrentIndex, 300, 200));
      if (!masks) {
        EXPECT_NE(dynamic_cast<TZoomIN*>(mirror.Transition), nullptr);
        return;
      }
      auto* own = dynamic_cast<TMaskEff*>(mirror.Transition);
      auto* primary = dynamic_cast<TMaskEff*>(form->Transition);
      ASSERT_NE(own, nullptr);
      ASSERT_NE(primary, nullptr);
      // The same mask, inversion and number of frames make both transitions look alike at each
      // step, although the sizes differ.
      EXPECT_EQ(own->MaskName, primary->MaskName);
      EXPECT_EQ(own->MaskXor, primary->MaskXor);
      EXPECT_EQ(own->Frames, primary->Frames);
    };
    changesInStep();
    EXPECT_EQ(Bytes(mirror.FromPicture), CataloguePicture(0, 300, 200));

    // The mirror's transition ends late, after the primary's next change has begun: its
    // finish frees nothing of the change that overtook it.
    FinishTransition(*form);
    Pump();
    FinishTransition(mirror);
    // Nothing is pumped since the mirror's transition ended, so whatever that posted is handled
    // only after the primary's timer has fired.
    form->ChangePicTimer.Fire();
    Pump();
    ASSERT_NE(mirror.Transition, nullptr);
    changesInStep();
    EXPECT_FALSE(mirror.ChangePicTimer.Enabled()) << "a mirror changes with the primary only";
    form->Hide();
    TakeQuitRequest();
  }
}

TEST_F(OtherShowsTest, AMirrorAddedWhileTheShowRunsTakesThePrimarysPictureAtOnce) {
  Settings.OtherMonitors = omSamePicture;
  // The show starts on one monitor, so the mirror made later has missed the primary's first
  // change.
  monitors_ = {{{0, 0, 1024, 768}, true}};
  form->Show();
  ASSERT_TRUE(DeliverShowMessages([&] { return form->Transition != nullptr; }));
  FinishTransition(*form);
  Pump();
  monitors_ = {{{0, 0, 1024, 768}, true}, {{600, 400, 900, 600}, false}};
  SendMessageW(form->Handle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
  ASSERT_EQ(form->OtherShows.size(), 1u);
  TfmSlideShow& mirror = *form->OtherShows[0];
  // FirstChange turning false marks the mirror's start as done. It shows the primary's current
  // picture straight away, with no transition of its own.
  ASSERT_TRUE(DeliverShowMessages([&] { return !mirror.FirstChange; }));
  EXPECT_EQ(Bytes(mirror.EffectFrame), CataloguePicture(form->CurrentIndex, 300, 200));
  EXPECT_EQ(mirror.Transition, nullptr) << "until the primary's next change";
}

TEST(OneMonitor, TheShowMakesNoBlackWindow) {
  Application.Initialize();
  // This test uses the real monitor list, not the fixture's. With a second display the check below
  // would no longer be about a single monitor.
  ASSERT_EQ(DisplayMonitors().size(), 1u) << "the test display has one monitor";
  auto* form = TForm::New<TfmSlideShow>();
  form->Show();
  EXPECT_TRUE(form->BlackWindows.empty());
  form->Hide();
  TForm::Free(form);
  // There is no fixture here, so the quit request and the hook are cleared by hand for the tests
  // that follow.
  TakeQuitRequest();
  Application.OnMessage.Clear();
}

}  // namespace
}  // namespace corvelle
