// A small Windows program that the end-to-end tests run beside the screen saver.
//
//   corvelle-test-host idle            a tiny window that keeps Wine watching the pointer
//   corvelle-test-host focus <ms>      after <ms>, brings its own window to the front
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(const wchar_t* name, int x, int y, int w, int h) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = HostProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = L"CorvelleTestHost";
  RegisterClassW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, name, WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

int Loop(DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  MSG msg;
  for (;;) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return 0;
      DispatchMessageW(&msg);
    }
    if (milliseconds != INFINITE && static_cast<LONG>(GetTickCount() - end) >= 0) return 0;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string mode = __argc > 1 ? __argv[1] : "";
  if (mode == "idle") {
    MakeWindow(L"corvelle-test-idle", 0, 0, 2, 2);
    return Loop(INFINITE);
  }
  if (mode == "focus") {
    Sleep(__argc > 2 ? static_cast<DWORD>(std::atoi(__argv[2])) : 0);
    HWND hwnd = MakeWindow(L"corvelle-test-focus", 100, 100, 200, 150);
    SetForegroundWindow(hwnd);
    SetActiveWindow(hwnd);
    SetFocus(hwnd);
    return Loop(5000);
  }
  return 2;
}
