// The show as a window, driven in-process: its hook, cursor, background and activation.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "shell/Settings.h"
#include "show/ufmMain.h"
#include "tests/windows/TestSupport.h"
#include "ui/Application.h"

namespace corvelle {
namespace {

// The cursor's display count, read without changing it.
int CursorCount() {
  const int count = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  return count;
}

class ShowWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    Application.Initialize();
    Settings = TSettings{};
    form = TForm::New<TfmSlideShow>();
    Settings = TSettings{};  // whatever the prefix's registry held
  }
  void TearDown() override {
    if (form->Visible()) form->Hide();
    TForm::Free(form);
    TakeQuitRequest();
    Application.OnMessage.Clear();
  }
  bool Hook(int message, WPARAM wParam = 0, LPARAM lParam = 0) {
    MSG msg{form->Handle(), static_cast<UINT>(message), wParam, lParam, 0, {0, 0}};
    bool handled = false;
    EXPECT_TRUE(Application.OnMessage.Assigned());
    Application.OnMessage(msg, handled);
    EXPECT_FALSE(handled) << "the hook never marks a message handled";
    return TakeQuitRequest();
  }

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
  EXPECT_FALSE(GetWindowLongW(form->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_EQ(GetWindow(form->Handle(), GW_OWNER), Application.Handle());
}

TEST_F(ShowWindowTest, HookEndsTheShowOnTheMessagesOfTheTable) {
  form->Show();
  ASSERT_FALSE(TakeQuitRequest()) << "showing the window must not end the show";
  for (int m :
       {WM_ACTIVATE, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_LBUTTONDOWN,
        WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_XBUTTONDOWN, WM_XBUTTONDBLCLK, WM_NCXBUTTONDOWN, WM_NCXBUTTONDBLCLK})
    EXPECT_TRUE(Hook(m, 0, 0)) << std::hex << m;
  for (int m : {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP, WM_XBUTTONUP, WM_NCXBUTTONUP, WM_MOUSEWHEEL, WM_MOUSEHWHEEL,
                WM_CHAR, WM_TIMER, WM_PAINT, WM_NULL, WM_USER + 292})
    EXPECT_FALSE(Hook(m, 0, 0)) << std::hex << m;
}

TEST_F(ShowWindowTest, HookAppliesTheMouseRuleFromTheStartPosition) {
  form->Show();
  TakeQuitRequest();
  const POINT s = form->StartCursorPos;
  POINT now;
  GetCursorPos(&now);
  EXPECT_EQ(s.x, now.x);
  EXPECT_EQ(s.y, now.y);

  Settings.MouseMoveExit = false;
  EXPECT_FALSE(Hook(WM_MOUSEMOVE, 0, MAKELPARAM(s.x + 100, s.y + 100)));
  Settings.MouseMoveExit = true;
  EXPECT_FALSE(Hook(WM_MOUSEMOVE, 0, MAKELPARAM(s.x + 5, s.y - 5)));
  EXPECT_TRUE(Hook(WM_MOUSEMOVE, 0, MAKELPARAM(s.x + 6, s.y)));
  EXPECT_TRUE(Hook(WM_MOUSEMOVE, 0, MAKELPARAM(s.x, s.y + 6)));
}

TEST_F(ShowWindowTest, CursorHiddenOnShowAndShownAgainOnHide) {
  const int before = CursorCount();
  form->Show();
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
  HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, 8, 8};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

  EXPECT_EQ(SendMessageW(form->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(GetPixel(dc, x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;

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
    std::wstring command = std::wstring(L"\"") + path + L"\" --gtest_list_tests";
    EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                               &startup, &info));
  }
  ~OtherProcess() {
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
  ASSERT_EQ(GetActiveWindow(), form->Handle());

  // Another top-level window of the program, as the error box is, takes the activation and
  // gives it back.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  SetActiveWindow(other);
  ASSERT_EQ(GetActiveWindow(), other);
  EXPECT_FALSE(TakeQuitRequest());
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
  ASSERT_NE(otherProcess.info.dwThreadId, 0u);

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
  form = TForm::New<TfmSlideShow>();
  EXPECT_TRUE(TakeQuitRequest());
}

}  // namespace
}  // namespace corvelle
