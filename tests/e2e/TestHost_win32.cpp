// A small Windows program that the end-to-end tests run beside the screen saver.
//
//   corvelle-test-host idle            a tiny window that keeps Wine watching the pointer
//   corvelle-test-host focus <ms>      after <ms>, brings its own window to the front
//   corvelle-test-host preview <scr>   a 152 x 112 host window with "<scr> /p <its handle>" in
//                                      it, as the display settings do; destroys its window once
//                                      the preview's child shows, and exits 0 when the preview
//                                      process has ended with exit code 0
//   corvelle-test-host preview-hold <scr>
//                                      the same host, which keeps its window; once the child
//                                      shows, a second window is named
//                                      "corvelle-test-preview <preview's process id>"
//   corvelle-test-host wait-process <pid> <ms>
//                                      opens the process, then shows "corvelle-test-waiter";
//                                      exits 0 when the process ends with code 0 within <ms>,
//                                      else ends it
//   corvelle-test-host texts <name>    prints the text of every window inside the first
//                                      top-level window whose title begins with <name> (another
//                                      program's dialog, whose caption may add the page's name),
//                                      one after the other, each ending in a line feed, in UTF-8
//   corvelle-test-host picture-rect <name>
//                                      prints "x y width height", the screen rectangle of the
//                                      first picture control in that window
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
  return CreateWindowExW(0, wc.lpszClassName, name, WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, wc.hInstance,
                         nullptr);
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

// Exit codes of the preview modes: what went wrong.
enum : int {
  kPreviewNotStarted = 10,
  kNoPreviewWindow = 11,
  kPreviewOfAnotherProcess = 12,
  kPreviewNotCoveringTheHost = 13,
  kPreviewStillRunning = 14,
  kPreviewFailed = 15,
};

PROCESS_INFORMATION StartPreview(const std::string& scr, HWND host) {
  std::string command = "\"" + scr + "\" /p " + std::to_string(reinterpret_cast<INT_PTR>(host));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return {};
  CloseHandle(process.hThread);
  return process;
}

// The preview's child window in the host, once it is there.
HWND WaitForPreview(HWND host, DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  for (;;) {
    if (HWND child = FindWindowExW(host, nullptr, L"PreviewScrsaverClass", L"PreviewScrsaver")) return child;
    if (static_cast<LONG>(GetTickCount() - end) >= 0) return nullptr;
    Loop(50);
  }
}

// A host window with the preview in it: 0 and the child, or the failure.
int HostPreview(const std::string& scr, HWND& host, PROCESS_INFORMATION& preview, HWND& child) {
  host = MakeWindow(L"corvelle-test-preview", 100, 100, 152, 112);
  preview = StartPreview(scr, host);
  if (!preview.hProcess) return kPreviewNotStarted;
  child = WaitForPreview(host, 30000);
  if (!child) return kNoPreviewWindow;
  DWORD owner = 0;
  GetWindowThreadProcessId(child, &owner);
  if (owner != preview.dwProcessId) return kPreviewOfAnotherProcess;
  RECT outer, covered;
  GetWindowRect(host, &outer);
  GetWindowRect(child, &covered);
  if (!EqualRect(&outer, &covered)) return kPreviewNotCoveringTheHost;
  return 0;
}

int PreviewEndsWithTheHostWindow(const std::string& scr) {
  HWND host = nullptr, child = nullptr;
  PROCESS_INFORMATION preview{};
  if (const int failed = HostPreview(scr, host, preview, child)) {
    if (preview.hProcess) TerminateProcess(preview.hProcess, 1);
    return failed;
  }
  DestroyWindow(host);
  if (WaitForSingleObject(preview.hProcess, 10000) != WAIT_OBJECT_0) {
    TerminateProcess(preview.hProcess, 1);
    return kPreviewStillRunning;
  }
  DWORD code = 1;
  GetExitCodeProcess(preview.hProcess, &code);
  return code == 0 ? 0 : kPreviewFailed;
}

int PreviewHold(const std::string& scr) {
  HWND host = nullptr, child = nullptr;
  PROCESS_INFORMATION preview{};
  if (const int failed = HostPreview(scr, host, preview, child)) {
    if (preview.hProcess) TerminateProcess(preview.hProcess, 1);
    return failed;
  }
  const std::wstring name = L"corvelle-test-preview " + std::to_wstring(preview.dwProcessId);
  MakeWindow(name.c_str(), 300, 100, 2, 2);
  return Loop(INFINITE);
}

int WaitProcess(DWORD id, DWORD milliseconds) {
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, id);
  if (!process) return 3;
  MakeWindow(L"corvelle-test-waiter", 0, 0, 2, 2);
  const DWORD end = GetTickCount() + milliseconds;
  for (;;) {
    const LONG left = static_cast<LONG>(end - GetTickCount());
    if (left <= 0) {
      TerminateProcess(process, 1);  // a test that failed leaves nothing running
      return 1;
    }
    const DWORD r = MsgWaitForMultipleObjects(1, &process, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  DWORD code = 1;
  GetExitCodeProcess(process, &code);
  return code == 0 ? 0 : 2;
}

BOOL CALLBACK AppendText(HWND hwnd, LPARAM out) {
  // WM_GETTEXT, not GetWindowText: only the message reaches a control of another process.
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return TRUE;
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 2000,
                      &copied);
  text.resize(copied);
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr, nullptr);
  *reinterpret_cast<std::string*>(out) += utf8 + "\n";
  return TRUE;
}

struct TFind {
  std::string prefix;
  HWND found = nullptr;
};

BOOL CALLBACK FindByTitle(HWND hwnd, LPARAM param) {
  auto* find = reinterpret_cast<TFind*>(param);
  char title[512] = {};
  GetWindowTextA(hwnd, title, sizeof title);
  if (!IsWindowVisible(hwnd) || std::string(title).rfind(find->prefix, 0) != 0) return TRUE;
  find->found = hwnd;
  return FALSE;
}

HWND TopLevelWindow(const char* prefix) {
  TFind find{prefix};
  EnumWindows(FindByTitle, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

void Print(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

int PrintTexts(const char* name) {
  HWND top = TopLevelWindow(name);
  if (!top) return 3;
  std::string out;
  EnumChildWindows(top, AppendText, reinterpret_cast<LPARAM>(&out));
  Print(out);
  return 0;
}

BOOL CALLBACK FindPicture(HWND hwnd, LPARAM param) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  if (lstrcmpiA(name, "Static") != 0 || (GetWindowLongW(hwnd, GWL_STYLE) & SS_TYPEMASK) != SS_BITMAP ||
      !IsWindowVisible(hwnd))
    return TRUE;
  *reinterpret_cast<HWND*>(param) = hwnd;
  return FALSE;
}

int PrintPictureRect(const char* name) {
  HWND top = TopLevelWindow(name);
  if (!top) return 3;
  HWND picture = nullptr;
  EnumChildWindows(top, FindPicture, reinterpret_cast<LPARAM>(&picture));
  RECT r{};
  if (!picture || !GetClientRect(picture, &r)) return 4;
  POINT origin{0, 0};
  ClientToScreen(picture, &origin);
  Print(std::to_string(origin.x) + " " + std::to_string(origin.y) + " " + std::to_string(r.right) + " " +
        std::to_string(r.bottom) + "\n");
  return 0;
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
  if (mode == "preview" && __argc > 2) return PreviewEndsWithTheHostWindow(__argv[2]);
  if (mode == "preview-hold" && __argc > 2) return PreviewHold(__argv[2]);
  if (mode == "wait-process" && __argc > 3)
    return WaitProcess(static_cast<DWORD>(std::strtoul(__argv[2], nullptr, 10)),
                       static_cast<DWORD>(std::strtoul(__argv[3], nullptr, 10)));
  if (mode == "texts" && __argc > 2) return PrintTexts(__argv[2]);
  if (mode == "picture-rect" && __argc > 2) return PrintPictureRect(__argv[2]);
  return 2;
}
