// Every monitor but the primary one is covered by a window of the show: with OtherMonitors 0
// a black one (borderless, topmost, without a task-bar button or a cursor, never erased,
// painted black), otherwise a further show of this class at the monitor's own size. The
// input rule holds on them as on the show's own window (the application's hook sees their
// queued messages; their activation is checked by their window procedures).
#include <algorithm>

#include "shell/Settings.h"
#include "show/ufmMain.h"

namespace corvelle {

TMonitorListProc MonitorList = &DisplayMonitors;

std::vector<TMonitor> DisplayMonitors() {
  std::vector<TMonitor> monitors;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (GetMonitorInfoW(monitor, &info)) {
          const RECT& r = info.rcMonitor;
          reinterpret_cast<std::vector<TMonitor>*>(data)->push_back(
              {{r.left, r.top, r.right, r.bottom}, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

namespace {

constexpr wchar_t kBlackWindowClass[] = L"CorvelleBlackWindow";

LRESULT CALLBACK BlackWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(hwnd, &ps);
      FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      EndPaint(hwnd, &ps);
      return 0;
    }
    // A click reaches the hook, but never takes the activation from the show's window.
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_SETCURSOR:
      SetCursor(nullptr);
      return TRUE;
    case WM_ACTIVATEAPP:
    case WM_ACTIVATE:
      if (ActivationLeavesTheProcess(msg, wParam, lParam)) Application.Terminate();
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterBlackWindowClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = BlackWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kBlackWindowClass;  // no cursor, no background brush
  registered = RegisterClassW(&wc) != 0;
}

}  // namespace

void TfmSlideShow::CoverOtherMonitors() {
  RemoveBlackWindows();
  const std::vector<TScreenRect> rects = BlackWindowRects(MonitorList());
  if (rects.empty()) return;
  RegisterBlackWindowClass();
  for (const TScreenRect& r : rects) {
    // Owned by the hidden application window, like the forms: no task-bar button.
    const HWND window = CreateWindowExW(WS_EX_TOPMOST, kBlackWindowClass, L"Corvelle Screensaver", WS_POPUP, r.Left,
                                        r.Top, r.Right - r.Left, r.Bottom - r.Top, Application.Handle(), nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    if (!window) continue;
    BlackWindows.push_back({window, r});
    ShowWindow(window, SW_SHOWNOACTIVATE);
  }
}

void TfmSlideShow::FollowOtherMonitors() {
  if (!IsPrimaryShow()) return;
  if (Settings.OtherMonitors == omBlack) {
    CoverOtherMonitors();
    return;
  }
  RemoveBlackWindows();
  const std::vector<TScreenRect> rects = BlackWindowRects(MonitorList());
  std::vector<TfmSlideShow*> kept;
  for (TfmSlideShow* show : OtherShows) {
    if (std::find(rects.begin(), rects.end(), show->MonitorBounds) != rects.end())
      kept.push_back(show);
    else
      TForm::Free(show);  // its monitor has gone: its buffers go with it
  }
  OtherShows.clear();
  const bool mirror = Settings.OtherMonitors == omSamePicture;
  for (size_t i = 0; i < rects.size(); ++i) {
    const auto number = static_cast<int32_t>(i + 1);
    const auto same =
        std::find_if(kept.begin(), kept.end(), [&](const TfmSlideShow* s) { return s->MonitorBounds == rects[i]; });
    if (same != kept.end()) {
      (*same)->ShowNumber = number;
      OtherShows.push_back(*same);
    } else if (TfmSlideShow* show = NewFurtherShow(*this, rects[i], number, mirror)) {
      OtherShows.push_back(show);
    }
  }
}

void TfmSlideShow::RemoveOtherShows() {
  // Taken out of the list first: a show being freed finds no sibling that has gone.
  std::vector<TfmSlideShow*> shows;
  shows.swap(OtherShows);
  for (TfmSlideShow* show : shows) TForm::Free(show);
}

void TfmSlideShow::RemoveBlackWindows() {
  for (const TBlackWindow& b : BlackWindows) DestroyWindow(b.Window);
  BlackWindows.clear();
}

}  // namespace corvelle
