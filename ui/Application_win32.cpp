#include "ui/Application.h"

#include "ui/Forms.h"

namespace corvelle {

TApplication Application;

namespace {
constexpr wchar_t kApplicationClass[] = L"CorvelleApplication";

LRESULT CALLBACK ApplicationWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
}  // namespace

void TApplication::Initialize() {
  if (handle_) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = ApplicationWndProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kApplicationClass;
  RegisterClassW(&wc);
  // Visible in name only: never shown, it owns the forms so they get no task-bar buttons.
  handle_ = CreateWindowExW(WS_EX_TOOLWINDOW, kApplicationClass, L"Corvelle Screensaver",
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr,
                            nullptr, wc.hInstance, nullptr);
}

bool TApplication::ProcessMessage(MSG& msg) {
  if (msg.message == WM_QUIT) {
    terminated_ = true;
    return false;
  }
  bool handled = false;
  if (OnMessage.Assigned()) GuardCallback([&] { OnMessage(msg, handled); });
  if (!handled) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

bool TApplication::HandleMessage() {
  MSG msg;
  const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
  if (got == 0 || got == -1) {
    terminated_ = true;
    return false;
  }
  return ProcessMessage(msg);
}

void TApplication::Run() {
  if (ShowMainForm && mainForm_) mainForm_->Show();
  while (!terminated_ && HandleMessage()) {
  }
}

void TApplication::Terminate() {
  // The loop ends when it takes this request from the queue.
  PostQuitMessage(0);
}

void TApplication::ShowException(const char* text) {
  std::string message = text ? text : "";
  if (!message.empty() && message.back() != '.') message += '.';
  if (OnException.Assigned()) {
    OnException(message);
    return;
  }
  // Owned by the program's active window, which takes the activation back when the box
  // closes; an ownerless box would hand it to whatever window of another program is next.
  MessageBoxA(GetActiveWindow(), message.c_str(), Title.c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

void TApplication::ShowException(const std::exception& e) {
  ShowException(e.what());
}

}  // namespace corvelle
