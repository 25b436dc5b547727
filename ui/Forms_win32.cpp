#include "ui/Forms.h"

#include "ui/Application.h"

namespace corvelle {
namespace {

constexpr wchar_t kFormClass[] = L"CorvelleForm";

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

void RegisterFormClass(WNDPROC proc) {
  static bool registered = false;
  if (registered) return;
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kFormClass;
  registered = RegisterClassW(&wc) != 0;
}

}  // namespace

void TForm::Free(TForm* form) {
  if (!form) return;
  if (form->OnDestroy.Assigned()) GuardCallback([&] { form->OnDestroy(form); });
  delete form;
}

TForm::~TForm() {
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  if (brush_) DeleteObject(brush_);
}

void TForm::DoCreate() {
  if (OnCreate.Assigned()) GuardCallback([&] { OnCreate(this); });
}

HWND TForm::Handle() {
  if (!hwnd_) CreateHandle();
  return hwnd_;
}

void TForm::CreateHandle() {
  RegisterFormClass(&TForm::WindowProc);

  DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  DWORD exStyle = 0;
  switch (BorderStyle) {
    case TBorderStyle::None: style |= WS_POPUP; break;
    case TBorderStyle::Single: style |= WS_CAPTION | WS_BORDER; break;
    case TBorderStyle::Sizeable: style |= WS_CAPTION | WS_THICKFRAME; break;
  }
  if (BorderStyle != TBorderStyle::None) {
    if (BorderIcons & biSystemMenu) style |= WS_SYSMENU;
    if (BorderIcons & biMinimize) style |= WS_MINIMIZEBOX;
    if (BorderIcons & biMaximize) style |= WS_MAXIMIZEBOX;
  }

  RECT r{0, 0, ClientWidth, ClientHeight};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  const int w = r.right - r.left, h = r.bottom - r.top;
  int x = Left, y = Top;
  if (Position == TPosition::ScreenCenter) {
    x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  }

  brush_ = CreateSolidBrush(Color);
  created_ = false;
  // Owned by the hidden application window, so that a form has no task-bar button.
  CreateWindowExW(exStyle, kFormClass, Widen(Caption).c_str(), style, x, y, w, h, Application.Handle(), nullptr,
                  GetModuleHandleW(nullptr), this);
  created_ = true;
}

void TForm::Show() {
  Handle();
  if (!visible_) {
    visible_ = true;
    if (OnShow.Assigned()) OnShow(this);
  }
  ShowWindow(hwnd_, WindowState == TWindowState::Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
}

void TForm::Hide() {
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
  if (visible_) {
    visible_ = false;
    if (OnHide.Assigned()) OnHide(this);
  }
}

void TForm::Close() {
  TCloseAction action = TCloseAction::Hide;
  if (OnClose.Assigned()) OnClose(this, action);
  if (action == TCloseAction::Hide || action == TCloseAction::Free) Hide();
  if (action == TCloseAction::Minimize && hwnd_) ShowWindow(hwnd_, SW_MINIMIZE);
}

bool TForm::HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

LRESULT TForm::DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

bool TForm::FrameworkMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_GETMINMAXINFO:
      if (BorderStyle == TBorderStyle::None) {
        // A borderless maximised form covers the whole screen, task bar included.
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMaxPosition = {0, 0};
        info->ptMaxSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        result = 0;
        return true;
      }
      return false;
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (created_ && !(pos->flags & SWP_NOSIZE) && OnCanResize.Assigned()) {
        int32_t w = pos->cx, h = pos->cy;
        bool resize = true;
        OnCanResize(this, w, h, resize);
        pos->cx = w;
        pos->cy = h;
        if (!resize) pos->flags |= SWP_NOSIZE;
      }
      return false;
    }
    case WM_ERASEBKGND:
      return false;
    case WM_CLOSE:
      Close();
      result = 0;
      return true;
    default:
      return false;
  }
}

LRESULT TForm::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  bool handled = false;
  GuardCallback([&] {
    handled = HandleMessage(msg, wParam, lParam, result) || FrameworkMessage(msg, wParam, lParam, result);
  });
  if (handled) return result;
  if (msg == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(hwnd_, &r);
    FillRect(reinterpret_cast<HDC>(wParam), &r, brush_);
    return 1;
  }
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

LRESULT CALLBACK TForm::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!form) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    form->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  return form->Dispatch(msg, wParam, lParam);
}

}  // namespace corvelle
