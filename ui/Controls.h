// Controls of a form: windows inside a form or inside a group box, each a real Win32 child
// window, with these rules where Win32's own differ:
//
// - setting a check box from the program runs its click handler exactly when its state
//   changes, as a click by the user does;
// - a track bar runs its change handler on every change of position, by the user or the
//   program, and keeps its position within its range;
// - a spin edit reads its text as an integer (0, its minimum, when it is none), brings values
//   set by the program, its buttons or the arrow keys into range, leaves typed text alone
//   until the focus leaves, refuses keys that cannot be part of a number, and runs its change
//   handler on every change of its text.
//
// Notifications that Win32 sends to a control's parent (WM_COMMAND, WM_NOTIFY, WM_HSCROLL,
// WM_VSCROLL) are handed back to the control they come from. Tab and Shift+Tab move the
// focus in tab order, and so do the arrow keys (Left and Up back, Right and Down on) on the
// controls that have no use of their own for them; Enter clicks only a focused push button;
// nothing handles Esc.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Events.h"

namespace corvelle {

class TForm;

class TWinControl : public TObject {
 public:
  ~TWinControl() override;

  // The window, created with the form's window (or on first use).
  HWND Handle();
  bool HandleAllocated() const { return hwnd_ != nullptr; }

  TForm* Form() const { return form_; }
  // The container the control sits in, or nullptr for the form's client area.
  TWinControl* Parent() const { return parent_; }
  const std::vector<TWinControl*>& Controls() const { return children_; }

  // Design-time settings, 96-DPI figures that the window takes at the form's DPI. Positions
  // are relative to the parent's client area.
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::string Caption;
  int TabOrder = 0;
  bool TabStop = false;

  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Whether Tab can bring the focus here: a tab stop, enabled, in enabled containers.
  bool CanFocus() const;
  void SetFocus();
  bool Focused() const;

  // The control whose window this is, or nullptr.
  static TWinControl* FromHandle(HWND hwnd);
  // Hands a parent's notification back to the control it comes from; false when it comes
  // from no control of this layer.
  static bool ReflectNotification(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // A control on the form's client area, or inside a container control. Inherited by
  // every kind of control.
  explicit TWinControl(TForm* form);
  explicit TWinControl(TWinControl* parent);

 protected:
  struct TCreateParams {
    const wchar_t* ClassName;
    DWORD Style;
    DWORD ExStyle;
  };
  virtual TCreateParams CreateParams() const = 0;
  // Runs right after the window has been made: brings it to the control's state.
  virtual void CreateWnd() {}
  // The control's own messages, before its window class sees them: true when handled.
  virtual bool WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // A notification that the parent window received from this control.
  virtual bool Notification(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
  // Runs after the control has been laid out again for another DPI: what else it sizes.
  virtual void DpiChanged() {}
  // A 96-DPI figure at the form's DPI.
  int32_t Scaled(int32_t value) const;
  // The window class's own handling.
  LRESULT DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam);
  HWND ParentHandle();
  // The background brush of the parent, as a static control would ask for it.
  HBRUSH ParentBackground(HDC dc);

 private:
  friend class TForm;
  void CreateHandle();
  // Bounds and font again at the form's current DPI, then the same for its controls.
  void ApplyDpi();
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);

  TForm* form_;
  TWinControl* parent_;
  std::vector<TWinControl*> children_;
  HWND hwnd_ = nullptr;
  bool enabled_ = true;
};

// A push button. Enter clicks it while it has the focus.
class TButton : public TWinControl {
 public:
  using TWinControl::TWinControl;
  TNotifyEvent OnClick;
  void Click();

 protected:
  TCreateParams CreateParams() const override;
  bool WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  bool Notification(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

// A check box. The box itself never changes its state: it asks the control to toggle, and
// the control runs OnClick for every change of state, from the user or from the program.
class TCheckBox : public TWinControl {
 public:
  using TWinControl::TWinControl;
  TNotifyEvent OnClick;
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);

 protected:
  TCreateParams CreateParams() const override;
  void CreateWnd() override;
  bool Notification(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  bool checked_ = false;
};

// A radio button. Like the check box it never changes its own state: a click, Space or an
// arrow key asks the control, which checks it, unchecks the other radio buttons of the same
// container, and runs OnClick for every button whose state changed. Only the checked one is
// a tab stop; the arrow keys move the focus to the previous or next radio button of the
// container and check it.
class TRadioButton : public TWinControl {
 public:
  using TWinControl::TWinControl;
  TNotifyEvent OnClick;
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);

 protected:
  TCreateParams CreateParams() const override;
  void CreateWnd() override;
  bool WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  bool Notification(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  std::vector<TRadioButton*> Group() const;
  bool checked_ = false;
};

// A one-line text field. Its text is wide, so any file name fits; a read-only one can still
// take the focus and have its text selected and copied.
//
// A path field (PathEllipsis) shows a path too long for it with its middle elided, the
// system's path ellipsis, so that the last folder's name stays in view; with the focus it
// shows the whole path, scrolled to its end, for selecting and copying. Its tool tip is the
// whole path. While its text is empty it shows its placeholder, which is no part of the text.
class TEdit : public TWinControl {
 public:
  using TWinControl::TWinControl;
  ~TEdit() override;
  bool ReadOnly = false;
  bool PathEllipsis = false;
  const std::wstring& Text() const { return text_; }
  void SetText(const std::wstring& text);
  void SetPlaceholder(const std::wstring& placeholder);
  // The tool tip's window of a path field (nullptr before the field's window exists).
  HWND TooltipHandle() const { return tooltip_; }

 protected:
  TCreateParams CreateParams() const override;
  void CreateWnd() override;
  bool WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void DpiChanged() override;

 private:
  // The window's text for the text, the placeholder and the focus as they are now.
  void ShowText();
  void UpdateTooltip();

  std::wstring text_;
  std::wstring placeholder_;
  HWND tooltip_ = nullptr;
};

// A group box that holds other controls: its client area is the whole box.
class TGroupBox : public TWinControl {
 public:
  using TWinControl::TWinControl;

 protected:
  TCreateParams CreateParams() const override;
  bool WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

// A line of text on the parent's background.
class TLabel : public TWinControl {
 public:
  using TWinControl::TWinControl;

 protected:
  TCreateParams CreateParams() const override;
};

// A picture from the top-left corner; it sizes itself to its picture. Shown 1 to 1 at
// 96 DPI, smoothly scaled to its scaled size at any other. Above 96 DPI it is drawn from its
// large copy, when it has one: the same picture at more pixels, shown 1 to 1 where its size
// is the scaled size and smoothly scaled where not.
class TImage : public TWinControl {
 public:
  using TWinControl::TWinControl;
  ~TImage() override;
  // Each takes a copy of the bitmap.
  void SetPicture(HBITMAP bitmap);
  void SetLargePicture(HBITMAP bitmap);

 protected:
  TCreateParams CreateParams() const override;
  bool WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  HBITMAP picture_ = nullptr;
  HBITMAP large_ = nullptr;
};

// A lowered box frame, one pixel wide, that sits behind its siblings.
class TBevel : public TWinControl {
 public:
  using TWinControl::TWinControl;

 protected:
  TCreateParams CreateParams() const override;
  void CreateWnd() override;
  bool WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

enum class TTickMarks { BottomRight, TopLeft, Both };

// A horizontal track bar with a tick at every Frequency positions.
class TTrackBar : public TWinControl {
 public:
  using TWinControl::TWinControl;
  int32_t Min = 0, Max = 10;
  int32_t LineSize = 1, PageSize = 1, Frequency = 1;
  int32_t ThumbLength = 20;
  TTickMarks TickMarks = TTickMarks::BottomRight;
  TNotifyEvent OnChange;

  int32_t Position() const { return position_; }
  // Brought into Min to Max; OnChange runs when the position changes.
  void SetPosition(int32_t position);

 protected:
  TCreateParams CreateParams() const override;
  void CreateWnd() override;
  bool Notification(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void DpiChanged() override;

 private:
  void PositionChanged(int32_t position);
  int32_t position_ = 0;
};

// A drop-down list to choose one of its items. Like the check box it never changes its own
// choice: the user's pick asks the control, which runs OnChange for every change of choice,
// from the user or from the program. Height is the closed field's and its list's together.
class TComboBox : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::vector<std::string> Items;  // set before the window exists
  TNotifyEvent OnChange;
  // The chosen item, -1 for none.
  int ItemIndex() const { return index_; }
  // An index outside Items chooses none.
  void SetItemIndex(int index);
  // Replaces the items (Items is then no longer read), in the window too; the choice stays on
  // its index while there is one. For texts that no code page may spell, such as paths.
  void SetItems(std::vector<std::wstring> items);
  size_t Count() const { return linesSet_ ? lines_.size() : Items.size(); }

 protected:
  TCreateParams CreateParams() const override;
  void CreateWnd() override;
  bool WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  bool Notification(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void FillWindow();
  std::vector<std::wstring> lines_;
  bool linesSet_ = false;
  int index_ = -1;
};

// An edit field with up and down buttons for an integer.
class TSpinEdit : public TWinControl {
 public:
  using TWinControl::TWinControl;
  ~TSpinEdit() override;
  int32_t MinValue = 0, MaxValue = 0;  // equal bounds: no range
  int32_t Increment = 1;
  TNotifyEvent OnChange;

  // The text read as an integer; MinValue when it is none.
  int32_t Value() const;
  // The value brought into range, as text.
  void SetValue(int32_t value);
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  // The up and down buttons' window (nullptr before the field's window exists).
  HWND ButtonsHandle() const { return upDown_; }

 protected:
  TCreateParams CreateParams() const override;
  void CreateWnd() override;
  bool WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  bool Notification(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void DpiChanged() override;

 private:
  // The buttons at the right end of the field, and the text's margin beside them.
  void PlaceButtons();
  int32_t CheckValue(int32_t value) const;
  void Step(int32_t delta);
  // Takes the window's text; OnChange runs when it differs from the text held.
  void TextChanged();
  bool IsValidChar(wchar_t c) const;

  std::string text_;
  HWND upDown_ = nullptr;
  bool mouseDown_ = false;
};

// Refused keystrokes sound through this; tests replace it to count them.
extern void (*ControlBeep)();

}  // namespace corvelle
