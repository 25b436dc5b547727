#include "ui/Controls.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

#include "base/Exceptions.h"
#include "base/WideText.h"
#include "ui/Application.h"
#include "ui/Dpi.h"
#include "ui/Forms.h"

namespace corvelle {

void (*ControlBeep)() = [] { MessageBeep(0); };

namespace {

constexpr wchar_t kControlProperty[] = L"CorvelleControl";
constexpr wchar_t kGraphicClass[] = L"CorvelleGraphicControl";
constexpr UINT_PTR kSubclassId = 1;
constexpr int kSpinButtonWidth = 15;

std::string WindowText(HWND hwnd) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

void InitCommonControlClasses() {
  static bool done = false;
  if (done) return;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
  done = InitCommonControlsEx(&icc) != FALSE;
}

// Pictures and frames: a window that draws nothing unless its control does.
void RegisterGraphicClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kGraphicClass;
  registered = RegisterClassW(&wc) != 0;
}

// An optional sign and decimal digits, within 32 bits.
std::optional<int32_t> ParseInteger(const std::string& text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) i = 1;
  if (i >= text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// What of a path its path ellipsis can show: the beginning and the start of the last name,
// each far longer than any field is wide. DrawText takes lines of a limited length (1024
// characters under Wine), and a path may be 32767 characters long.
std::wstring PathForEllipsis(const std::wstring& path) {
  constexpr size_t kKeep = 256;
  if (path.size() <= 4 * kKeep) return path;
  const size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return path.substr(0, kKeep);
  return path.substr(0, std::min(slash, kKeep)) + L'\\' + path.substr(slash + 1, kKeep);
}

bool KeyDown(int key) {
  return GetKeyState(key) < 0;
}

}  // namespace

// --- TWinControl -----------------------------------------------------------------------------

TWinControl::TWinControl(TForm* form) : form_(form), parent_(nullptr) {
  form_->controls_.push_back(this);
}

TWinControl::TWinControl(TWinControl* parent) : form_(parent->form_), parent_(parent) {
  parent_->children_.push_back(this);
}

TWinControl::~TWinControl() {
  if (hwnd_) {
    RemoveWindowSubclass(hwnd_, &TWinControl::SubclassProc, kSubclassId);
    RemovePropW(hwnd_, kControlProperty);
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  // A container outlives its controls: they are declared after it.
  std::vector<TWinControl*>& siblings = parent_ ? parent_->children_ : form_->controls_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  if (form_->activeControl_ == this) form_->activeControl_ = nullptr;
}

HWND TWinControl::ParentHandle() {
  return parent_ ? parent_->Handle() : form_->Handle();
}

HWND TWinControl::Handle() {
  if (!hwnd_) CreateHandle();
  return hwnd_;
}

void TWinControl::CreateHandle() {
  // Asking for the parent's window may make it, and with it this control's window.
  const HWND parent = ParentHandle();
  if (hwnd_ || !parent) return;

  static int nextId = 100;
  const TCreateParams params = CreateParams();
  DWORD style = params.Style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  if (TabStop) style |= WS_TABSTOP;
  if (!enabled_) style |= WS_DISABLED;
  const HWND hwnd =
      CreateWindowExW(params.ExStyle, params.ClassName, Widen(Caption).c_str(), style, Scaled(Left), Scaled(Top),
                      Scaled(Width), Scaled(Height), parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)),
                      GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) throw Exception("Cannot create a window of class " + Narrow(params.ClassName));
  hwnd_ = hwnd;
  SetPropW(hwnd_, kControlProperty, this);
  SetWindowSubclass(hwnd_, &TWinControl::SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  if (const HFONT font = form_->Font()) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  CreateWnd();
  for (TWinControl* child : children_)
    if (!child->hwnd_) child->CreateHandle();
}

int32_t TWinControl::Scaled(int32_t value) const {
  return form_->Scaled(value);
}

void TWinControl::ApplyDpi() {
  if (!hwnd_) return;
  SetWindowPos(hwnd_, nullptr, Scaled(Left), Scaled(Top), Scaled(Width), Scaled(Height), SWP_NOZORDER | SWP_NOACTIVATE);
  if (const HFONT font = form_->Font()) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  DpiChanged();
  for (TWinControl* child : children_) child->ApplyDpi();
}

LRESULT CALLBACK TWinControl::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR data) {
  auto* control = reinterpret_cast<TWinControl*>(data);
  if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, &TWinControl::SubclassProc, kSubclassId);
    RemovePropW(hwnd, kControlProperty);
    control->hwnd_ = nullptr;
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
  LRESULT result = 0;
  bool handled = false;
  GuardCallback([&] { handled = control->WndProc(msg, wParam, lParam, result); });
  return handled ? result : DefSubclassProc(hwnd, msg, wParam, lParam);
}

LRESULT TWinControl::DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefSubclassProc(hwnd_, msg, wParam, lParam);
}

bool TWinControl::WndProc(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  switch (msg) {
    case WM_SETFOCUS:
      form_->activeControl_ = this;
      return false;
    case WM_KEYDOWN:
      if (KeyDown(VK_CONTROL) || KeyDown(VK_MENU)) return false;
      if (wParam == VK_TAB) {
        form_->SelectNext(this, !KeyDown(VK_SHIFT));
        result = 0;
        return true;
      }
      // The arrow keys move the focus too, as in every dialog, unless the control has a use
      // for them itself (an edit field, a track bar): Left and Up back, Right and Down on.
      if (wParam == VK_LEFT || wParam == VK_UP || wParam == VK_RIGHT || wParam == VK_DOWN) {
        if (DefaultHandler(WM_GETDLGCODE, wParam, 0) & DLGC_WANTARROWS) return false;
        form_->SelectNext(this, wParam == VK_RIGHT || wParam == VK_DOWN);
        result = 0;
        return true;
      }
      return false;
    case WM_CHAR:
      // The Tab that moved the focus is no character for the control.
      if (wParam != L'\t') return false;
      result = 0;
      return true;
    default:
      return false;
  }
}

HBRUSH TWinControl::ParentBackground(HDC dc) {
  const auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(ParentHandle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd_)));
  return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

void TWinControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  Left = left;
  Top = top;
  Width = width;
  Height = height;
  if (hwnd_)
    SetWindowPos(hwnd_, nullptr, Scaled(left), Scaled(top), Scaled(width), Scaled(height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (hwnd_) EnableWindow(hwnd_, enabled);
}

bool TWinControl::CanFocus() const {
  if (!TabStop) return false;
  for (const TWinControl* c = this; c; c = c->parent_)
    if (!c->enabled_) return false;
  return true;
}

void TWinControl::SetFocus() {
  ::SetFocus(Handle());
}

bool TWinControl::Focused() const {
  return hwnd_ && GetFocus() == hwnd_;
}

TWinControl* TWinControl::FromHandle(HWND hwnd) {
  return hwnd ? static_cast<TWinControl*>(GetPropW(hwnd, kControlProperty)) : nullptr;
}

bool TWinControl::ReflectNotification(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  HWND from = nullptr;
  switch (msg) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
      from = reinterpret_cast<HWND>(lParam);
      break;
    case WM_NOTIFY:
      from = lParam ? reinterpret_cast<const NMHDR*>(lParam)->hwndFrom : nullptr;
      break;
    default:
      return false;
  }
  TWinControl* control = FromHandle(from);
  return control && control->Notification(msg, wParam, lParam, result);
}

// --- TButton ---------------------------------------------------------------------------------

TWinControl::TCreateParams TButton::CreateParams() const {
  return {L"BUTTON", BS_PUSHBUTTON, 0};
}

void TButton::Click() {
  if (OnClick.Assigned()) OnClick(this);
}

bool TButton::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    // A focused button looks like the default one: Enter clicks it.
    case WM_SETFOCUS:
      TWinControl::WndProc(msg, wParam, lParam, result);
      SendMessageW(Handle(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return false;
    case WM_KILLFOCUS:
      SendMessageW(Handle(), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      return false;
    case WM_KEYDOWN:
      if (wParam != VK_RETURN) break;
      if (KeyDown(VK_SHIFT) || KeyDown(VK_CONTROL) || KeyDown(VK_MENU)) return false;
      Click();
      result = 0;
      return true;
    default:
      break;
  }
  return TWinControl::WndProc(msg, wParam, lParam, result);
}

bool TButton::Notification(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  if (msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return false;
  Click();
  result = 0;
  return true;
}

// --- TCheckBox -------------------------------------------------------------------------------

// Not an automatic check box: the control decides every change of state.
TWinControl::TCreateParams TCheckBox::CreateParams() const {
  return {L"BUTTON", BS_CHECKBOX, 0};
}

void TCheckBox::CreateWnd() {
  SendMessageW(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  if (HandleAllocated()) SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (OnClick.Assigned()) OnClick(this);
}

bool TCheckBox::Notification(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  if (msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return false;
  SetChecked(!checked_);
  result = 0;
  return true;
}

// --- TComboBox -------------------------------------------------------------------------------

TWinControl::TCreateParams TComboBox::CreateParams() const {
  return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 0};
}

void TComboBox::CreateWnd() {
  FillWindow();
}

void TComboBox::FillWindow() {
  SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
  if (linesSet_) {
    for (const std::wstring& line : lines_)
      SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  } else {
    for (const std::string& item : Items)
      SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
  }
  SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index_), 0);
}

void TComboBox::SetItems(std::vector<std::wstring> items) {
  lines_ = std::move(items);
  linesSet_ = true;
  const int before = index_;
  if (index_ >= static_cast<int>(lines_.size())) index_ = -1;
  if (HandleAllocated()) FillWindow();
  if (index_ != before && OnChange.Assigned()) OnChange(this);
}

void TComboBox::SetItemIndex(int index) {
  if (index < 0 || static_cast<size_t>(index) >= Count()) index = -1;
  if (index == index_) return;
  index_ = index;
  if (HandleAllocated()) SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (OnChange.Assigned()) OnChange(this);
}

bool TComboBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Some list implementations swallow every system key; Alt+F4 and Alt+Space must still reach
  // the window's menu. Alt+Up and Alt+Down stay the list's, to open and close it.
  if (msg == WM_SYSKEYDOWN && wParam != VK_UP && wParam != VK_DOWN) {
    result = DefWindowProcW(Handle(), msg, wParam, lParam);
    return true;
  }
  return TWinControl::WndProc(msg, wParam, lParam, result);
}

bool TComboBox::Notification(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  if (msg != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE) return false;
  SetItemIndex(static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)));
  result = 0;
  return true;
}

// --- TRadioButton ----------------------------------------------------------------------------

// Not an automatic radio button: the control decides every change of state.
TWinControl::TCreateParams TRadioButton::CreateParams() const {
  return {L"BUTTON", BS_RADIOBUTTON, 0};
}

void TRadioButton::CreateWnd() {
  SendMessageW(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::vector<TRadioButton*> TRadioButton::Group() const {
  // The radio buttons of the same container, in tab order.
  std::vector<TRadioButton*> group;
  const std::vector<TWinControl*>& siblings = Parent() ? Parent()->Controls() : Form()->Controls();
  for (TWinControl* c : siblings)
    if (auto* radio = dynamic_cast<TRadioButton*>(c)) group.push_back(radio);
  std::stable_sort(group.begin(), group.end(),
                   [](const TRadioButton* a, const TRadioButton* b) { return a->TabOrder < b->TabOrder; });
  return group;
}

void TRadioButton::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  // Tab reaches a group of radio buttons at its checked one; the arrow keys move within it.
  TabStop = checked;
  if (HandleAllocated()) {
    SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
    SetWindowLongPtrW(Handle(), GWL_STYLE,
                      checked ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP)));
  }
  if (checked)
    for (TRadioButton* other : Group())
      if (other != this) other->SetChecked(false);
  if (OnClick.Assigned()) OnClick(this);
}

bool TRadioButton::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT)) {
    const std::vector<TRadioButton*> group = Group();
    const auto here = std::find(group.begin(), group.end(), this);
    if (here != group.end() && group.size() > 1) {
      const bool forward = wParam == VK_DOWN || wParam == VK_RIGHT;
      const ptrdiff_t n = static_cast<ptrdiff_t>(group.size());
      ptrdiff_t i = here - group.begin();
      // The next one that can take the focus, going round.
      for (ptrdiff_t step = 1; step < n; ++step) {
        TRadioButton* next = group[static_cast<size_t>(((i + (forward ? step : -step)) % n + n) % n)];
        if (!next->Enabled()) continue;
        next->SetFocus();
        next->SetChecked(true);
        break;
      }
    }
    result = 0;
    return true;
  }
  return TWinControl::WndProc(msg, wParam, lParam, result);
}

bool TRadioButton::Notification(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  if (msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return false;
  SetChecked(true);
  result = 0;
  return true;
}

// --- TEdit -----------------------------------------------------------------------------------

TEdit::~TEdit() {
  if (tooltip_) DestroyWindow(tooltip_);
}

TWinControl::TCreateParams TEdit::CreateParams() const {
  return {L"EDIT", static_cast<DWORD>(ES_AUTOHSCROLL | (ReadOnly ? ES_READONLY : 0)), WS_EX_CLIENTEDGE};
}

void TEdit::CreateWnd() {
  if (PathEllipsis) {
    InitCommonControlClasses();
    // Owned by the form, so that it shows over it and goes with it.
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                               0, 0, Form()->Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (tooltip_) {
      TOOLINFOW tool{};
      tool.cbSize = sizeof tool;
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.hwnd = ParentHandle();
      tool.uId = reinterpret_cast<UINT_PTR>(Handle());
      tool.lpszText = const_cast<wchar_t*>(text_.c_str());
      SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
      // At most three quarters of the screen wide: a longer path goes on more lines, where it
      // can be broken.
      const HMONITOR monitor = MonitorFromWindow(Form()->Handle(), MONITOR_DEFAULTTOPRIMARY);
      MONITORINFO info{sizeof info, {}, {}, 0};
      if (GetMonitorInfoW(monitor, &info))
        SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, (info.rcWork.right - info.rcWork.left) * 3 / 4);
    }
  }
  ShowText();
}

void TEdit::SetText(const std::wstring& text) {
  text_ = text;
  if (!HandleAllocated()) return;
  ShowText();
  UpdateTooltip();
}

void TEdit::SetPlaceholder(const std::wstring& placeholder) {
  placeholder_ = placeholder;
  if (HandleAllocated()) ShowText();
}

void TEdit::UpdateTooltip() {
  if (!tooltip_) return;
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = ParentHandle();
  tool.uId = reinterpret_cast<UINT_PTR>(Handle());
  tool.lpszText = const_cast<wchar_t*>(text_.c_str());
  SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TEdit::ShowText() {
  const HWND h = Handle();
  std::wstring shown = text_.empty() ? placeholder_ : text_;
  const bool focused = Focused();
  if (PathEllipsis && !text_.empty() && !focused) {
    // The space inside the margins, and the text as the field's font draws it there (on a
    // memory device context: nothing is drawn that anyone sees).
    RECT r{};
    SendMessageW(h, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)));
    // DT_MODIFYSTRING writes the shortened text over the buffer, ellipsis and all; a name too
    // long for the field even alone ends in an ellipsis too.
    const std::wstring source = PathForEllipsis(text_);
    std::vector<wchar_t> buffer(source.begin(), source.end());
    buffer.resize(source.size() + 5, L'\0');
    DrawTextExW(dc, buffer.data(), static_cast<int>(source.size()), &r,
                DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS | DT_END_ELLIPSIS | DT_MODIFYSTRING, nullptr);
    SelectObject(dc, old);
    DeleteDC(dc);
    shown = buffer.data();
  }
  const int length = GetWindowTextLengthW(h);
  std::wstring now(static_cast<size_t>(length) + 1, L'\0');
  now.resize(static_cast<size_t>(GetWindowTextW(h, now.data(), length + 1)));
  if (now != shown) SetWindowTextW(h, shown.c_str());
  // The end of a long path is the part that tells folders apart.
  const auto end = static_cast<WPARAM>(shown.size());
  SendMessageW(h, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(h, EM_SCROLLCARET, 0, 0);
  if (!focused) SendMessageW(h, EM_SETSEL, static_cast<WPARAM>(-1), 0);
}

void TEdit::DpiChanged() {
  ShowText();
}

bool TEdit::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (!PathEllipsis) break;
      TWinControl::WndProc(msg, wParam, lParam, result);
      result = DefaultHandler(msg, wParam, lParam);
      ShowText();
      return true;
    case WM_SIZE:
      if (!PathEllipsis) break;
      result = DefaultHandler(msg, wParam, lParam);
      ShowText();
      return true;
    default:
      break;
  }
  return TWinControl::WndProc(msg, wParam, lParam, result);
}

// --- TGroupBox -------------------------------------------------------------------------------

TWinControl::TCreateParams TGroupBox::CreateParams() const {
  return {L"BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
}

bool TGroupBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    // The box window holds its controls, so it gets their notifications.
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_HSCROLL:
    case WM_VSCROLL:
      return ReflectNotification(msg, wParam, lParam, result);
    // The button class paints only the frame and the caption; the inside is the parent's
    // background.
    case WM_ERASEBKGND: {
      const auto dc = reinterpret_cast<HDC>(wParam);
      RECT r;
      GetClientRect(Handle(), &r);
      FillRect(dc, &r, ParentBackground(dc));
      result = 1;
      return true;
    }
    default:
      return TWinControl::WndProc(msg, wParam, lParam, result);
  }
}

// --- TLabel ----------------------------------------------------------------------------------

TWinControl::TCreateParams TLabel::CreateParams() const {
  return {L"STATIC", SS_LEFTNOWORDWRAP, 0};
}

// --- TImage ----------------------------------------------------------------------------------

TImage::~TImage() {
  // The window goes first: it may still draw the picture.
  if (HandleAllocated()) DestroyWindow(Handle());
  if (picture_) DeleteObject(picture_);
  if (large_) DeleteObject(large_);
}

TWinControl::TCreateParams TImage::CreateParams() const {
  RegisterGraphicClass();
  return {kGraphicClass, 0, 0};
}

namespace {

HBITMAP CopyPicture(HBITMAP bitmap) {
  const auto copy = static_cast<HBITMAP>(CopyImage(bitmap, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!copy) throw Exception("Cannot copy the picture");
  return copy;
}

SIZE PictureSize(HBITMAP bitmap) {
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  return {info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
}

}  // namespace

void TImage::SetPicture(HBITMAP bitmap) {
  const HBITMAP copy = CopyPicture(bitmap);
  if (picture_) DeleteObject(picture_);
  picture_ = copy;
  const SIZE size = PictureSize(picture_);
  Width = size.cx;
  Height = size.cy;
  if (HandleAllocated()) {
    SetWindowPos(Handle(), nullptr, 0, 0, Scaled(Width), Scaled(Height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(Handle(), nullptr, FALSE);
  }
}

void TImage::SetLargePicture(HBITMAP bitmap) {
  const HBITMAP copy = CopyPicture(bitmap);
  if (large_) DeleteObject(large_);
  large_ = copy;
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
}

bool TImage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND:
      result = 1;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(Handle(), &ps);
      RECT r;
      GetClientRect(Handle(), &r);
      if (picture_) {
        const int w = Scaled(Width), h = Scaled(Height);
        // Shown larger than designed: from the large copy, which has the detail.
        const HBITMAP picture = large_ && (w > Width || h > Height) ? large_ : picture_;
        const SIZE size = picture == picture_ ? SIZE{Width, Height} : PictureSize(picture);
        const HDC source = CreateCompatibleDC(dc);
        const HGDIOBJ old = SelectObject(source, picture);
        if (w == size.cx && h == size.cy) {
          BitBlt(dc, 0, 0, w, h, source, 0, 0, SRCCOPY);
        } else {
          // Averaged, not pixel-doubled: the picture stays smooth at any scaling.
          SetStretchBltMode(dc, HALFTONE);
          SetBrushOrgEx(dc, 0, 0, nullptr);
          StretchBlt(dc, 0, 0, w, h, source, 0, 0, size.cx, size.cy, SRCCOPY);
        }
        SelectObject(source, old);
        DeleteDC(source);
        ExcludeClipRect(dc, 0, 0, w, h);
      }
      FillRect(dc, &r, ParentBackground(dc));
      EndPaint(Handle(), &ps);
      result = 0;
      return true;
    }
    default:
      return TWinControl::WndProc(msg, wParam, lParam, result);
  }
}

// --- TBevel ----------------------------------------------------------------------------------

TWinControl::TCreateParams TBevel::CreateParams() const {
  RegisterGraphicClass();
  return {kGraphicClass, 0, 0};
}

// Behind its siblings, so that what it frames is drawn over its inside.
void TBevel::CreateWnd() {
  SetWindowPos(Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool TBevel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND:
      result = 1;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(Handle(), &ps);
      RECT r;
      GetClientRect(Handle(), &r);
      FillRect(dc, &r, ParentBackground(dc));
      // Shadow on the top and left edges, highlight on the bottom and right ones.
      DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
      EndPaint(Handle(), &ps);
      result = 0;
      return true;
    }
    default:
      return TWinControl::WndProc(msg, wParam, lParam, result);
  }
}

// --- TTrackBar -------------------------------------------------------------------------------

TWinControl::TCreateParams TTrackBar::CreateParams() const {
  InitCommonControlClasses();
  DWORD style = TBS_HORZ | TBS_AUTOTICKS | TBS_FIXEDLENGTH;
  switch (TickMarks) {
    case TTickMarks::BottomRight:
      style |= TBS_BOTTOM;
      break;
    case TTickMarks::TopLeft:
      style |= TBS_TOP;
      break;
    case TTickMarks::Both:
      style |= TBS_BOTH;
      break;
  }
  return {TRACKBAR_CLASSW, style, 0};
}

void TTrackBar::CreateWnd() {
  const HWND h = Handle();
  SendMessageW(h, TBM_SETRANGEMIN, FALSE, Min);
  SendMessageW(h, TBM_SETRANGEMAX, FALSE, Max);
  SendMessageW(h, TBM_SETLINESIZE, 0, LineSize);
  SendMessageW(h, TBM_SETPAGESIZE, 0, PageSize);
  SendMessageW(h, TBM_SETTICFREQ, static_cast<WPARAM>(Frequency), 0);
  SendMessageW(h, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(Scaled(ThumbLength)), 0);
  SendMessageW(h, TBM_SETPOS, TRUE, position_);
}

void TTrackBar::DpiChanged() {
  SendMessageW(Handle(), TBM_SETTHUMBLENGTH, static_cast<WPARAM>(Scaled(ThumbLength)), 0);
}

void TTrackBar::SetPosition(int32_t position) {
  if (Min <= Max) position = std::clamp(position, Min, Max);
  if (position == position_) return;
  // Held before the window hears of it: a notification the window may send then is no
  // change any more.
  position_ = position;
  if (HandleAllocated()) SendMessageW(Handle(), TBM_SETPOS, TRUE, position);
  if (OnChange.Assigned()) OnChange(this);
}

void TTrackBar::PositionChanged(int32_t position) {
  if (position == position_) return;
  position_ = position;
  if (OnChange.Assigned()) OnChange(this);
}

bool TTrackBar::Notification(UINT msg, WPARAM, LPARAM, LRESULT& result) {
  if (msg != WM_HSCROLL && msg != WM_VSCROLL) return false;
  PositionChanged(static_cast<int32_t>(SendMessageW(Handle(), TBM_GETPOS, 0, 0)));
  result = 0;
  return true;
}

// --- TSpinEdit -------------------------------------------------------------------------------

TWinControl::TCreateParams TSpinEdit::CreateParams() const {
  InitCommonControlClasses();
  return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
}

TSpinEdit::~TSpinEdit() {
  // A window of the container, not of the field: it goes with the field all the same.
  if (upDown_ && IsWindow(upDown_)) {
    RemovePropW(upDown_, kControlProperty);
    DestroyWindow(upDown_);
  }
  upDown_ = nullptr;
}

void TSpinEdit::CreateWnd() {
  const HWND edit = Handle();
  // The buttons lie over the field's right end, but as the field's sibling, above it. An edit
  // field is no container: its class draws with its parent's clipping (CS_PARENTDC), so its
  // repaints (on taking the focus, for one) cover its own child windows, and a field that
  // clips its children never has them repainted. The buttons only ever ask for a step; their
  // notifications reach the container, which hands them back here.
  upDown_ = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                            ParentHandle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  if (upDown_) {
    SetPropW(upDown_, kControlProperty, this);
    SendMessageW(upDown_, UDM_SETRANGE32, static_cast<WPARAM>(-100), 100);
    SendMessageW(upDown_, UDM_SETPOS32, 0, 0);
    UDACCEL accel{0, 1};
    SendMessageW(upDown_, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
    if (!IsWindowEnabled(edit)) EnableWindow(upDown_, FALSE);
    // A new child window goes below its siblings.
    SetWindowPos(upDown_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  PlaceButtons();
  SetWindowTextW(edit, Widen(text_).c_str());
}

void TSpinEdit::PlaceButtons() {
  const HWND edit = Handle();
  const int width = Scaled(kSpinButtonWidth);
  if (upDown_) {
    // The field's client area (inside its frame), in the container's coordinates.
    RECT r;
    GetClientRect(edit, &r);
    MapWindowPoints(edit, GetParent(edit), reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(upDown_, nullptr, r.right - width, r.top, width, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SendMessageW(edit, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, width + 1));
}

void TSpinEdit::DpiChanged() {
  PlaceButtons();
}

int32_t TSpinEdit::Value() const {
  return ParseInteger(text_).value_or(MinValue);
}

int32_t TSpinEdit::CheckValue(int32_t value) const {
  if (MaxValue == MinValue) return value;
  return std::clamp(value, std::min(MinValue, MaxValue), std::max(MinValue, MaxValue));
}

void TSpinEdit::SetValue(int32_t value) {
  SetText(std::to_string(CheckValue(value)));
}

void TSpinEdit::Step(int32_t delta) {
  const int64_t next = std::clamp<int64_t>(int64_t{Value()} + delta, INT32_MIN, INT32_MAX);
  SetValue(static_cast<int32_t>(next));
}

void TSpinEdit::SetText(const std::string& text) {
  if (text == text_) return;
  if (!HandleAllocated()) {
    text_ = text;
    if (OnChange.Assigned()) OnChange(this);
    return;
  }
  SetWindowTextW(Handle(), Widen(text).c_str());
  // The field's change notification has taken the text already, unless it sent none.
  TextChanged();
}

void TSpinEdit::TextChanged() {
  std::string text = WindowText(Handle());
  if (text == text_) return;
  text_ = std::move(text);
  if (OnChange.Assigned()) OnChange(this);
}

bool TSpinEdit::IsValidChar(wchar_t c) const {
  wchar_t separator[4] = L".";
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 4);
  if ((c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == separator[0]) return true;
  return c < 32 && c != L'\r';
}

bool TSpinEdit::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    // The buttons go where the field goes, and are enabled and shown with it.
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (upDown_) {
        if (!(pos->flags & SWP_NOSIZE) || !(pos->flags & SWP_NOMOVE)) PlaceButtons();
        if (pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))
          ShowWindow(upDown_, (pos->flags & SWP_SHOWWINDOW) ? SW_SHOWNA : SW_HIDE);
      }
      break;
    }
    case WM_ENABLE:
      if (upDown_) EnableWindow(upDown_, static_cast<BOOL>(wParam));
      break;
    case WM_KEYDOWN:
      if (wParam != VK_UP && wParam != VK_DOWN) break;
      Step(wParam == VK_UP ? Increment : -Increment);
      result = 0;
      return true;
    case WM_CHAR:
      if (IsValidChar(static_cast<wchar_t>(wParam))) break;
      ControlBeep();
      result = 0;
      return true;
    case WM_LBUTTONDOWN:
      mouseDown_ = true;
      result = DefaultHandler(msg, wParam, lParam);
      mouseDown_ = false;
      return true;
    case WM_SETFOCUS:
      TWinControl::WndProc(msg, wParam, lParam, result);
      result = DefaultHandler(msg, wParam, lParam);
      // Entered by the keyboard or the buttons: typing replaces the whole value.
      if (!mouseDown_) SendMessageW(Handle(), EM_SETSEL, 0, -1);
      return true;
    case WM_KILLFOCUS: {
      result = DefaultHandler(msg, wParam, lParam);
      const int32_t value = Value();
      if (CheckValue(value) != value) SetValue(value);
      return true;
    }
    default:
      break;
  }
  return TWinControl::WndProc(msg, wParam, lParam, result);
}

bool TSpinEdit::Notification(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_COMMAND:
      if (HIWORD(wParam) != EN_CHANGE) return false;
      TextChanged();
      result = 0;
      return true;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const NMUPDOWN*>(lParam);
      if (!upDown_ || n->hdr.hwndFrom != upDown_ || n->hdr.code != static_cast<UINT>(UDN_DELTAPOS)) return false;
      if (!Focused()) SetFocus();
      Step(n->iDelta > 0 ? Increment : -Increment);
      result = TRUE;  // the buttons keep no position of their own
      return true;
    }
    case WM_VSCROLL:
      // The buttons' own scroll message: the step has been taken already.
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace corvelle
