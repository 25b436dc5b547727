/*
 * A DPI query falls through from the window to its monitor, then to the screen DC, then to
 * kDefaultDpi. Each newer entry point is looked up on the first call and kept in a static, so a
 * null result selects the older path for the rest of the run.
 */
#include "ui/Dpi.h"

namespace corvelle {
namespace {

// Looked up at run time: Windows 8.1 (shcore) and 10 (user32) added them.
template <class F>
F Lookup(const wchar_t* module, const char* name) {
  HMODULE m = GetModuleHandleW(module);
  // A module loaded here is never freed, because callers keep the returned pointer.
  if (!m) m = LoadLibraryW(module);
  return m ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

int32_t SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : kDefaultDpi;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDefaultDpi;
}

}  // namespace

int32_t MonitorDpi(HMONITOR monitor) {
  using GetDpiForMonitorProc = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto getDpiForMonitor = Lookup<GetDpiForMonitorProc>(L"shcore.dll", "GetDpiForMonitor");
  UINT x = 0, y = 0;
  // 0: MDT_EFFECTIVE_DPI, the scaling the user chose for that monitor.
  if (monitor && getDpiForMonitor && SUCCEEDED(getDpiForMonitor(monitor, 0, &x, &y)) && x > 0)
    return static_cast<int32_t>(x);
  return SystemDpi();
}

int32_t WindowDpi(HWND window) {
  using GetDpiForWindowProc = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = Lookup<GetDpiForWindowProc>(L"user32.dll", "GetDpiForWindow");
  // A zero DPI means the call failed, so the monitor is asked instead.
  if (window && getDpiForWindow)
    if (const UINT dpi = getDpiForWindow(window)) return static_cast<int32_t>(dpi);
  // A null window passes a null monitor, which leads straight to SystemDpi.
  return MonitorDpi(window ? MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY) : nullptr);
}

int32_t PrimaryMonitorDpi() {
  // The primary monitor's top-left corner is the desktop origin.
  return MonitorDpi(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int32_t dpi) {
  using AdjustProc = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = Lookup<AdjustProc>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (adjust && adjust(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) return;
  // This fallback takes no DPI, so dpi has no effect here; FALSE means no menu bar is counted.
  AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

}  // namespace corvelle
