#include "ui/Forms.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/WideText.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dpi.h"

namespace corvelle {
namespace {

constexpr wchar_t kFormClass[] = L"CorvelleForm";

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

// Controls in tab order: siblings by TabOrder (ties in the order they were made), each
// container followed by its own controls.
void AddInTabOrder(const std::vector<TWinControl*>& controls, std::vector<TWinControl*>& out) {
  std::vector<TWinControl*> sorted = controls;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TWinControl* a, const TWinControl* b) { return a->TabOrder < b->TabOrder; });
  for (TWinControl* c : sorted) {
    out.push_back(c);
    AddInTabOrder(c->Controls(), out);
  }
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
  if (font_) DeleteObject(font_);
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
    case TBorderStyle::None:
      style |= WS_POPUP;
      break;
    case TBorderStyle::Single:
      style |= WS_CAPTION | WS_BORDER;
      break;
    case TBorderStyle::Sizeable:
      style |= WS_CAPTION | WS_THICKFRAME;
      break;
  }
  if (BorderStyle != TBorderStyle::None) {
    if (BorderIcons & biSystemMenu) style |= WS_SYSMENU;
    if (BorderIcons & biMinimize) style |= WS_MINIMIZEBOX;
    if (BorderIcons & biMaximize) style |= WS_MAXIMIZEBOX;
  }

  // Laid out for the monitor it opens on: a centred form opens on the primary one.
  const POINT origin = Position == TPosition::ScreenCenter ? POINT{0, 0} : POINT{Left, Top};
  dpi_ = MonitorDpi(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY));
  RECT r{0, 0, Scaled(ClientWidth), Scaled(ClientHeight)};
  AdjustWindowRectForDpi(r, style, exStyle, dpi_);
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
  if (!hwnd_) return;

  if (!font_) MakeFont();
  for (TWinControl* control : controls_)
    if (!control->HandleAllocated()) control->CreateHandle();
}

int32_t TForm::Scaled(int32_t value) const {
  return ScaleForDpi(value, dpi_);
}

void TForm::MakeFont() {
  font_ = FontName.empty() ? nullptr
                           : CreateFontW(Scaled(FontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                         DEFAULT_PITCH | FF_DONTCARE, Widen(FontName).c_str());
}

void TForm::ChangeDpi(int32_t dpi, const RECT& outer) {
  dpi_ = dpi > 0 ? dpi : kDefaultDpi;
  SetWindowPos(hwnd_, nullptr, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // The old font goes only once no control uses it any more.
  const HFONT old = font_;
  MakeFont();
  for (TWinControl* control : controls_) control->ApplyDpi();
  if (old) DeleteObject(old);
  InvalidateRect(hwnd_, nullptr, TRUE);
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
  if (modal_) {
    ModalResult = mrCancel;
    return;
  }
  TCloseAction action = TCloseAction::Hide;
  if (OnClose.Assigned()) OnClose(this, action);
  if (action == TCloseAction::Hide || action == TCloseAction::Free) Hide();
  if (action == TCloseAction::Minimize && hwnd_) ShowWindow(hwnd_, SW_MINIMIZE);
}

TModalResult TForm::ShowModal() {
  if (modal_ || visible_) throw Exception("Cannot make a visible window modal");
  modal_ = true;
  ModalResult = mrNone;
  struct ModalEnd {
    TForm* form;
    ~ModalEnd() { form->modal_ = false; }
  } modalEnd{this};

  Show();
  const HWND focus = GetFocus();
  if (!focus || !IsChild(hwnd_, focus)) SelectFirst();
  do {
    if (!Application.HandleMessage()) {
      ModalResult = mrCancel;  // a quit request: the program is ending
      break;
    }
    if (ModalResult != mrNone) CloseModal();
  } while (ModalResult == mrNone);
  Hide();
  return ModalResult;
}

void TForm::CloseModal() {
  TCloseAction action = TCloseAction::Hide;
  if (OnClose.Assigned()) GuardCallback([&] { OnClose(this, action); });
  if (action == TCloseAction::None) ModalResult = mrNone;
}

void TForm::SelectFirst() {
  SelectNext(nullptr, true);
}

void TForm::SelectNext(TWinControl* current, bool forward) {
  std::vector<TWinControl*> order;
  AddInTabOrder(controls_, order);
  const ptrdiff_t n = static_cast<ptrdiff_t>(order.size());
  if (n == 0) return;
  const auto found = std::find(order.begin(), order.end(), current);
  // Without a current control, forward starts at the first and backward at the last.
  const ptrdiff_t start = found != order.end() ? found - order.begin() : (forward ? n - 1 : 0);
  for (ptrdiff_t k = 1; k <= n; ++k) {
    TWinControl* next = order[static_cast<size_t>(((start + (forward ? k : -k)) % n + n) % n)];
    if (next->CanFocus()) {
      next->SetFocus();
      return;
    }
  }
}

bool TForm::RestoreFocus() {
  if (activeControl_ && activeControl_->HandleAllocated() && IsWindowEnabled(activeControl_->Handle()) &&
      IsWindowVisible(activeControl_->Handle())) {
    activeControl_->SetFocus();
    return true;
  }
  SelectFirst();
  const HWND focus = GetFocus();
  return focus && IsChild(hwnd_, focus);
}

bool TForm::HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) {
  return false;
}

LRESULT TForm::DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

bool TForm::FrameworkMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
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
    case WM_DPICHANGED:
      ChangeDpi(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      result = 0;
      return true;
    case WM_CLOSE:
      Close();
      result = 0;
      return true;
    // Notifications of controls go back to the control they come from.
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_HSCROLL:
    case WM_VSCROLL:
      return TWinControl::ReflectNotification(msg, wParam, lParam, result);
    // A form with controls keeps the focus on one of them, also across activations.
    case WM_ACTIVATE:
      if (controls_.empty() || LOWORD(wParam) == WA_INACTIVE || HIWORD(wParam) || !RestoreFocus()) return false;
      result = 0;
      return true;
    case WM_SETFOCUS:
      if (controls_.empty()) return false;
      RestoreFocus();
      result = 0;
      return true;
    default:
      return false;
  }
}

LRESULT TForm::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  bool handled = false;
  GuardCallback(
      [&] { handled = HandleMessage(msg, wParam, lParam, result) || FrameworkMessage(msg, wParam, lParam, result); });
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
