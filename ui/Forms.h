// Forms: top-level windows with the events OnCreate, OnShow, OnHide, OnClose, OnCanResize
// and OnDestroy, and handlers bound by message number.
//
// A form stores `this` at WM_NCCREATE and forwards every message to HandleMessage, a flat
// switch in each form class. No exception leaves the window procedure.
//
// A form may hold controls (ui/Controls.h): their windows are made with the form's, they
// take the form's font, and the form keeps the keyboard focus on one of them. ShowModal runs
// its own message loop, through the application's hook, until the form closes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Events.h"

namespace corvelle {

enum class TBorderStyle { None, Single, Sizeable };
enum class TWindowState { Normal, Maximized };
enum class TPosition { Designed, ScreenCenter };
enum class TCloseAction { None, Hide, Free, Minimize };

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };

using TCloseEvent = TEvent<TObject*, TCloseAction&>;
using TCanResizeEvent = TEvent<TObject*, int32_t&, int32_t&, bool&>;

using TModalResult = int;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2;

class TWinControl;

class TForm : public TObject {
 public:
  // Creates a form of class T and runs its OnCreate before returning it.
  template <class T>
  static T* New() {
    T* form = new T();
    form->DoCreate();
    return form;
  }

  // Frees a form: OnDestroy runs while the object is still whole, then the window and the
  // object go.
  static void Free(TForm* form);
  ~TForm() override;

  // The window, created on first use.
  HWND Handle();
  bool HandleAllocated() const { return hwnd_ != nullptr; }

  // OnShow, then the window is shown (maximised when WindowState says so).
  void Show();
  // The window is hidden, then OnHide.
  void Hide();
  bool Visible() const { return visible_; }
  // Runs OnClose; the close action the handler leaves decides what happens. A modal form
  // only sets ModalResult to mrCancel: its loop then runs OnClose.
  void Close();

  // Shows the form and runs the message loop until ModalResult is set and OnClose lets the
  // form close, or a quit request is taken (then the result is mrCancel); hides the form
  // and returns ModalResult.
  TModalResult ShowModal();
  TModalResult ModalResult = mrNone;

  // Keyboard focus among the controls, in tab order (containers' controls in place of the
  // container): the first that can take it, or the next after (before) Current, wrapping.
  void SelectFirst();
  void SelectNext(TWinControl* current, bool forward);
  // The control that has or last had the focus.
  TWinControl* ActiveControl() const { return activeControl_; }
  const std::vector<TWinControl*>& Controls() const { return controls_; }
  // The form's font, made with its window; nullptr when FontName is empty.
  HFONT Font() const { return font_; }
  // The DPI the window is laid out for (96 until the window exists).
  int32_t Dpi() const { return dpi_; }
  // A 96-DPI figure at the form's DPI.
  int32_t Scaled(int32_t value) const;

  // Design-time settings; they take effect when the window is created.
  std::string Caption;
  TBorderStyle BorderStyle = TBorderStyle::Sizeable;
  unsigned BorderIcons = biSystemMenu | biMinimize | biMaximize;
  TWindowState WindowState = TWindowState::Normal;
  TPosition Position = TPosition::Designed;
  int32_t Left = 0, Top = 0;
  int32_t ClientWidth = 320, ClientHeight = 240;
  COLORREF Color = RGB(0, 0, 0);
  // The font of the form's controls; a negative height is the character height in pixels.
  std::string FontName;
  int32_t FontHeight = 0;

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnDestroy;
  TCloseEvent OnClose;
  TCanResizeEvent OnCanResize;

 protected:
  TForm() = default;

  void DoCreate();
  // A form's own message handlers: true when the message was handled, with its result set.
  // The default handles nothing.
  virtual bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // The default window procedure, once the form class and TForm's own handling have had
  // their say.
  LRESULT DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  friend class TWinControl;
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
  bool FrameworkMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void CreateHandle();
  void MakeFont();
  // Lays the window out again for another DPI inside the outer rectangle given.
  void ChangeDpi(int32_t dpi, const RECT& outer);
  void CloseModal();
  // Gives the focus back to the active control, or to the first one.
  bool RestoreFocus();

  HWND hwnd_ = nullptr;
  bool visible_ = false;
  bool created_ = false;  // CreateWindowEx has returned: size notifications count from here
  bool modal_ = false;
  HBRUSH brush_ = nullptr;
  HFONT font_ = nullptr;
  int32_t dpi_ = 96;
  std::vector<TWinControl*> controls_;  // the controls directly on the form, not owned
  TWinControl* activeControl_ = nullptr;
};

}  // namespace corvelle
