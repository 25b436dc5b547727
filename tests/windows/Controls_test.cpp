// The controls of the Win32 layer, on a small form of their own: the rules of ui/Controls.h
// where Win32's own differ.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Forms.h"

namespace corvelle {
namespace {

// Drives real Win32 controls on a small form and checks what they show, report and refuse. The
// form's handlers append a line to a shared log at each notification, so a test can compare the
// exact sequence of changes, while messages sent to the window handles read the native state
// independently. The fixture builds a new form for each test and swaps the beep hook for a
// counter, putting the old hook back afterwards. Tests that depend on focus, painting or a modal
// loop must show the form first.
class TTestForm : public TForm {
 public:
  // The box is declared ahead of the three controls that take its address, so it is constructed
  // before them and destroyed after them.
  TGroupBox box{this};
  TCheckBox check{&box};
  TTrackBar track{&box};
  TSpinEdit spin{&box};
  TButton button{this};

  // Holds the notifications in the order they fired. Changes made by the program are logged too,
  // so a test that prepares a value this way clears the log before the part it measures.
  std::vector<std::string> events;
  // Each handler reads the control's state during the call, so a control that notified before
  // updating itself would log the old value.
  void CheckClick(TObject*) { events.push_back(check.Checked() ? "check on" : "check off"); }
  void TrackChange(TObject*) { events.push_back("track " + std::to_string(track.Position())); }
  void SpinChange(TObject*) { events.push_back("spin '" + spin.Text() + "'"); }

 protected:
  // The constructor is protected, so TForm::New needs this friendship to build the form.
  friend class TForm;
  TTestForm() {
    ClientWidth = 300;
    ClientHeight = 200;
    FontName = "Arial";
    FontHeight = -12;
    box.Left = 10, box.Top = 10, box.Width = 280, box.Height = 140;
    check.Left = 10, check.Top = 20, check.Width = 100, check.Height = 20, check.TabStop = true;
    check.Caption = "check";
    track.Left = 10, track.Top = 50, track.Width = 200, track.Height = 30, track.TabStop = true;
    spin.Left = 10, spin.Top = 90, spin.Width = 41, spin.Height = 24, spin.TabStop = true;
    // The tests rely on this range: 100, 99 and 75 lie above it and -3 below it.
    spin.MinValue = 0, spin.MaxValue = 60;
    button.Left = 10, button.Top = 160, button.Width = 75, button.Height = 25, button.TabStop = true;
    check.OnClick = TNotifyEvent::Of<&TTestForm::CheckClick>(this);
    track.OnChange = TNotifyEvent::Of<&TTestForm::TrackChange>(this);
    spin.OnChange = TNotifyEvent::Of<&TTestForm::SpinChange>(this);
  }
};

// Lives outside the fixture because ControlBeep is a plain function pointer: the lambda put there
// can capture nothing.
int beeps = 0;

class Controls : public testing::Test {
 protected:
  void SetUp() override {
    beeps = 0;
    savedBeep_ = ControlBeep;
    ControlBeep = [] { ++beeps; };
    form = TForm::New<TTestForm>();
  }
  void TearDown() override {
    // The pointer is null here after a test that has freed the form itself.
    TForm::Free(form);
    ControlBeep = savedBeep_;
  }
  // Typing as the keyboard does it: one character message per key.
  void Type(const std::wstring& keys) {
    // Sent straight to the window procedure, so the text has changed by the time the loop goes on.
    // No WM_KEYDOWN comes first; Backspace is therefore typed as the character \b. The last
    // argument is a repeat count of 1.
    for (wchar_t c : keys) SendMessageW(form->spin.Handle(), WM_CHAR, c, 1);
  }
  // Reads what the window itself holds, as a check apart from spin.Text(). Each wide character is
  // narrowed to one char, so this suits ASCII text of up to 63 characters.
  std::string EditText() {
    wchar_t text[64] = {};
    GetWindowTextW(form->spin.Handle(), text, 64);
    return std::string(text, text + wcslen(text));
  }

  TTestForm* form = nullptr;
  void (*savedBeep_)() = nullptr;
};

TEST_F(Controls, CheckBoxFromTheProgramClicksExactlyWhenItsStateChanges) {
  form->check.SetChecked(false);
  EXPECT_TRUE(form->events.empty()) << "no change, no click";
  form->check.SetChecked(true);
  form->check.SetChecked(true);
  EXPECT_EQ(form->events, std::vector<std::string>{"check on"});
  EXPECT_EQ(SendMessageW(form->check.Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(Controls, CheckBoxStateSetBeforeItsWindowExistsIsShownByIt) {
  TTestForm* other = TForm::New<TTestForm>();
  other->check.SetChecked(true);
  // Has to come before the next line, where asking for Handle() creates the window.
  ASSERT_FALSE(other->check.HandleAllocated());
  EXPECT_EQ(SendMessageW(other->check.Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  TForm::Free(other);
}

TEST_F(Controls, ClickingACheckBoxTogglesItThroughItsClickHandler) {
  form->Show();
  // BM_CLICK acts as a mouse press and release, so here the change starts in the window and not in
  // SetChecked.
  SendMessageW(form->check.Handle(), BM_CLICK, 0, 0);
  SendMessageW(form->check.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form->events, (std::vector<std::string>{"check on", "check off"}));
}

TEST_F(Controls, DisabledCheckBoxKeepsItsMarkAndCanStillBeSet) {
  form->check.SetChecked(true);
  form->check.SetEnabled(false);
  EXPECT_TRUE(form->check.Checked());
  EXPECT_FALSE(IsWindowEnabled(form->check.Handle()));
  EXPECT_EQ(SendMessageW(form->check.Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  // Disabling shuts out the user, not the program: this call changes the mark and fires the click
  // handler as well.
  form->check.SetChecked(false);
  EXPECT_EQ(SendMessageW(form->check.Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(form->events, (std::vector<std::string>{"check on", "check off"}));
}

TEST_F(Controls, TrackBarClampsProgramPositionsAndReportsEveryChange) {
  // The position is limited before it is compared: 20 becomes 10 and is reported, the following 10
  // is then no change, and -4 becomes 0. Three calls give two events.
  form->track.SetPosition(20);
  form->track.SetPosition(10);
  form->track.SetPosition(-4);
  EXPECT_EQ(form->events, (std::vector<std::string>{"track 10", "track 0"}));
  EXPECT_EQ(SendMessageW(form->track.Handle(), TBM_GETPOS, 0, 0), 0);
}

TEST_F(Controls, TrackBarReportsChangesByTheKeyboard) {
  form->Show();
  form->track.SetFocus();
  // From 0 the keys lead to 1, 2, 3, 2 and 0. Page Down (VK_NEXT) takes 2 to 3, so a page is one
  // step here, the same as an arrow key.
  for (WPARAM key : {VK_RIGHT, VK_RIGHT, VK_NEXT, VK_LEFT, VK_HOME, VK_HOME})
    SendMessageW(form->track.Handle(), WM_KEYDOWN, key, 1);
  // Home at position 0 moves nothing, so it reports nothing.
  EXPECT_EQ(form->events, (std::vector<std::string>{"track 1", "track 2", "track 3", "track 2", "track 0"}));
}

TEST_F(Controls, SpinEditReadsItsTextAsAnIntegerOrZero) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Text that is not wholly an integer, or does not fit 32 bits, reads as 0: 2147483648 is one too
  // many, while -2147483648 just fits. 99 stays 99 although MaxValue is 60, since neither SetText
  // nor Value applies the range.
  for (const Case& c : {Case{"17", 17}, Case{"-5", -5}, Case{"+8", 8}, Case{"99", 99}, Case{"", 0}, Case{"-", 0},
                        Case{"1.5", 0}, Case{"abc", 0}, Case{"2147483648", 0}, Case{"-2147483648", INT32_MIN}}) {
    form->spin.SetText(c.text);
    EXPECT_EQ(form->spin.Value(), c.value) << "'" << c.text << "'";
  }
}

TEST_F(Controls, SpinEditClampsValuesFromTheProgram) {
  // Unlike SetText, SetValue applies the range before it writes the text, so 100 is stored and
  // reported as 60.
  form->spin.SetValue(100);
  EXPECT_EQ(form->spin.Text(), "60");
  form->spin.SetValue(-3);
  EXPECT_EQ(form->spin.Text(), "0");
  form->spin.SetValue(0);  // the same text: no change
  EXPECT_EQ(form->events, (std::vector<std::string>{"spin '60'", "spin '0'"}));
  EXPECT_EQ(EditText(), "0");
}

TEST_F(Controls, SpinEditReportsEveryTextChangeFromTyping) {
  form->Show();
  form->spin.SetValue(4);
  // Drops the event that SetValue(4) has just logged.
  form->events.clear();
  form->spin.SetFocus();  // entered by the keyboard: the whole text is selected
  // The first 9 replaces the selected 4, which is why the log starts with '9' and not '49'.
  Type(L"99");
  Type(L"\b");
  EXPECT_EQ(form->events, (std::vector<std::string>{"spin '9'", "spin '99'", "spin '9'"}));
}

TEST_F(Controls, SpinEditRefusesKeysThatCannotBePartOfANumberWithABeep) {
  form->Show();
  form->spin.SetValue(4);
  form->spin.SetFocus();
  // Taking the focus selects the whole text; without this the first accepted key would replace the
  // 4 instead of following it.
  SendMessageW(form->spin.Handle(), EM_SETSEL, 1, 1);  // the caret after the 4
  // The accepted separator is the one of the user's locale, so it is looked up. Four characters,
  // the terminator included, are the most that LOCALE_SDECIMAL needs.
  wchar_t separator[4] = L".";
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 4);

  // Five refused characters, one beep each: a letter, a space, the slash that comes just before
  // '0' in ASCII, Enter, and 0x7F, the character Ctrl+Backspace produces.
  Type(L"a");
  Type(L" ");
  Type(L"/");
  Type(L"\r");
  Type(std::wstring(1, wchar_t{0x7F}));
  EXPECT_EQ(beeps, 5);
  EXPECT_EQ(EditText(), "4");

  // Keys are judged one at a time, not by the text they form: "40+-" with a separator is no
  // number, yet each character is let in without a beep.
  Type(std::wstring(L"0+-") + separator[0]);
  EXPECT_EQ(beeps, 5);
  EXPECT_EQ(EditText(), std::string("40+-") + static_cast<char>(separator[0]));
}

TEST_F(Controls, SpinEditLeavesTypedTextUntilTheFocusLeaves) {
  form->Show();
  form->spin.SetFocus();
  Type(L"75");
  // While the field has the focus, Value() gives the typed 75 even though the maximum is 60; the
  // range is applied when the focus leaves.
  EXPECT_EQ(form->spin.Value(), 75);
  form->button.SetFocus();
  EXPECT_EQ(EditText(), "60");
  EXPECT_EQ(form->spin.Value(), 60);

  form->spin.SetFocus();
  // One Backspace empties the field because regaining the focus has selected all of "60".
  Type(L"\b");
  form->button.SetFocus();
  EXPECT_EQ(EditText(), "") << "an empty field reads as 0, which is in range";
}

TEST_F(Controls, SpinEditArrowKeysAndButtonsStepWithinTheRange) {
  form->Show();
  form->spin.SetFocus();
  Type(L"59");
  // The first Up takes 59 to 60, and the second is held there by MaxValue.
  SendMessageW(form->spin.Handle(), WM_KEYDOWN, VK_UP, 1);
  SendMessageW(form->spin.Handle(), WM_KEYDOWN, VK_UP, 1);
  EXPECT_EQ(EditText(), "60");
  Type(L"\b\b99");  // typed beyond the range, then stepped down: 98 is brought to 60
  SendMessageW(form->spin.Handle(), WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(EditText(), "60");

  // The buttons sit at the field's right end; a click on the lower one steps down.
  const HWND buttons = form->spin.ButtonsHandle();
  ASSERT_TRUE(buttons);
  RECT r;
  GetClientRect(buttons, &r);
  // Takes the focus away so that the click below has to bring it back. The 60 is in range, so
  // leaving the field does not alter it.
  form->button.SetFocus();
  // Two pixels above the bottom edge is inside the lower button; the later click at y = 2 hits the
  // upper one. Press and release are sent back to back with no messages pumped between them, and
  // make one step, 60 to 59.
  SendMessageW(buttons, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, r.bottom - 2));
  SendMessageW(buttons, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, r.bottom - 2));
  EXPECT_EQ(EditText(), "59");
  EXPECT_TRUE(form->spin.Focused()) << "the buttons bring the focus to the field";
  SendMessageW(buttons, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, 2));
  SendMessageW(buttons, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, 2));
  EXPECT_EQ(EditText(), "60");

  form->spin.SetValue(0);
  SendMessageW(form->spin.Handle(), WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(EditText(), "0");
}

// What the spin edit's buttons show, read back from the form's client area (children
// included) once every window has painted what it had to, as 0xRRGGBB values.
std::vector<uint32_t> ShownButtons(TTestForm& f) {
  // Empties the queue first, so that posted messages and pending paints have taken effect before
  // the pixels are read.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  // There is no RDW_INVALIDATE here on purpose of the check: only areas already marked invalid are
  // painted. Forcing a full repaint would redraw buttons that had been painted over and hide the
  // very failure being tested for.
  RedrawWindow(f.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT r;
  GetWindowRect(f.spin.ButtonsHandle(), &r);
  // A RECT is laid out as two POINTs, hence the cast and the count of 2.
  MapWindowPoints(HWND_DESKTOP, f.Handle(), reinterpret_cast<POINT*>(&r), 2);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // DCX_CACHE without DCX_CLIPCHILDREN gives a DC whose output is not cut out around child
  // windows, so the copy includes the buttons' pixels.
  const HDC window = GetDCEx(f.Handle(), nullptr, DCX_CACHE);
  const HDC memory = CreateCompatibleDC(window);
  BITMAPINFO bi{};
  // The negative height makes the rows run from the top down. At 32 bits a pixel the rows have no
  // padding, so the picture is w * h consecutive values.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(window, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, window, r.left, r.top, SRCCOPY);
  // GDI may batch its calls; the copy must be complete before the bits are read directly from
  // memory.
  GdiFlush();
  // Copied out now because deleting the bitmap frees the memory behind bits.
  std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + w * h);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(f.Handle(), window);
  // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is cleared to keep it out of
  // the comparison.
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// Pixels of the arrows: darker than any face or frame colour.
int DarkPixels(const std::vector<uint32_t>& pixels) {
  // Counts a pixel only if all three channels are below 0x70: 0x404040 counts, pure red 0xFF0000
  // does not. The red test has no mask, so the top byte must already be zero, as ShownButtons
  // leaves it.
  int n = 0;
  for (uint32_t p : pixels)
    if ((p & 0xFF) < 0x70 && (p >> 8 & 0xFF) < 0x70 && (p >> 16) < 0x70) ++n;
  return n;
}

struct Disturbance {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // A plain function pointer: the lambdas given here cannot capture and get the form as their
  // argument.
  void (*act)(TTestForm&);
};

// Controls already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base.
class SpinEditButtons : public Controls, public testing::WithParamInterface<Disturbance> {};

// The field paints itself anew on many occasions; the buttons at its right end stay drawn
// through every one of them.
TEST_P(SpinEditButtons, StayDrawnWhenTheFieldPaintsItself) {
  form->Show();
  // Starts with the focus outside the field, so that a disturbance which focuses it really changes
  // something.
  form->button.SetFocus();
  const std::vector<uint32_t> before = ShownButtons(*form);
  // Without this, buttons that were never drawn would give two equal pictures and pass.
  ASSERT_GT(DarkPixels(before), 0) << "the arrows are drawn to begin with";
  GetParam().act(*form);
  const std::vector<uint32_t> after = ShownButtons(*form);
  ASSERT_EQ(after.size(), before.size());
  int changed = 0;
  // Each comparison adds 0 or 1, giving the number of differing pixels. The size check above keeps
  // the index valid for both pictures.
  for (size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
  EXPECT_EQ(changed, 0) << "of " << after.size() << " pixels; dark ones left: " << DarkPixels(after);
}

INSTANTIATE_TEST_SUITE_P(Ways, SpinEditButtons,
                         testing::Values(Disturbance{"FocusEntersTheField", [](TTestForm& f) { f.spin.SetFocus(); }},
                                         Disturbance{"FocusLeavesTheField",
                                                     [](TTestForm& f) {
                                                       f.spin.SetFocus();
                                                       f.button.SetFocus();
                                                     }},
                                         Disturbance{"TheFocusedFieldIsRepainted",
                                                     [](TTestForm& f) {
                                                       f.spin.SetFocus();
                                                       // Invalidates and repaints the field alone, frame
                                                       // and background included; its buttons are a
                                                       // separate window and are not asked to repaint.
                                                       RedrawWindow(
                                                           f.spin.Handle(), nullptr, nullptr,
                                                           RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
                                                     }},
                                         // What a dialog opened over the form, the folder picker, leaves behind.
                                         Disturbance{"AWindowOverTheFocusedFieldCloses",
                                                     [](TTestForm& f) {
                                                       f.spin.SetFocus();
                                                       RECT r;
                                                       GetWindowRect(f.Handle(), &r);
                                                       // Covers the form's whole window rectangle, so
                                                       // destroying it uncovers the field and the buttons
                                                       // together.
                                                       const HWND over = CreateWindowExW(
                                                           WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, r.left,
                                                           r.top, r.right - r.left, r.bottom - r.top, f.Handle(),
                                                           nullptr, nullptr, nullptr);
                                                       UpdateWindow(over);
                                                       DestroyWindow(over);
                                                       // The popup may have taken the focus, so it is given
                                                       // back to the field before the picture is taken.
                                                       f.spin.SetFocus();
                                                     }}),
                         [](const testing::TestParamInfo<Disturbance>& info) { return std::string(info.param.name); });

// The buttons are a window of the container, above the field: they follow the field's place,
// size and state, take the clicks at its right end and go with it.
TEST_F(Controls, SpinEditButtonsFollowTheField) {
  form->Show();
  const HWND buttons = form->spin.ButtonsHandle();
  const HWND container = form->box.Handle();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(GetParent(buttons), container);
  const auto expectAtTheRightEnd = [&](const char* when) {
    RECT field, b;
    // The client area, not the window rectangle: the buttons line up inside the field's border.
    // Both rectangles are then mapped to the container's coordinates to be comparable.
    GetClientRect(form->spin.Handle(), &field);
    MapWindowPoints(form->spin.Handle(), container, reinterpret_cast<POINT*>(&field), 2);
    GetWindowRect(buttons, &b);
    MapWindowPoints(HWND_DESKTOP, container, reinterpret_cast<POINT*>(&b), 2);
    EXPECT_EQ(b.right, field.right) << when;
    EXPECT_EQ(b.top, field.top) << when;
    EXPECT_EQ(b.bottom, field.bottom) << when;
    EXPECT_EQ(b.right - b.left, 15) << when;
    const POINT middle{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    // Where children overlap, this finds the topmost one, so it shows that the buttons lie above
    // the field and would receive a click there.
    EXPECT_EQ(ChildWindowFromPointEx(container, middle, CWP_SKIPINVISIBLE), buttons) << when;
  };
  expectAtTheRightEnd("as made");
  form->spin.SetBounds(120, 60, 70, 30);
  expectAtTheRightEnd("moved and widened");
  form->spin.SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(buttons));
  form->spin.SetEnabled(true);
  EXPECT_TRUE(IsWindowEnabled(buttons));
  TForm::Free(form);
  // Keeps TearDown from freeing the form a second time. The copied handle is still good for asking
  // IsWindow whether the window exists.
  form = nullptr;
  EXPECT_FALSE(IsWindow(buttons));
}

TEST_F(Controls, NotificationsOfControlsInsideAGroupBoxReachThem) {
  form->Show();
  // The check box's parent window is the group box, not the form.
  EXPECT_EQ(GetParent(form->check.Handle()), form->box.Handle());
  // A button notifies its parent window, here the group box, so the click is logged only if it
  // gets from there to the check box.
  SendMessageW(form->check.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form->events, std::vector<std::string>{"check on"});
}

TEST_F(Controls, EveryControlTakesTheFormsFont) {
  form->Show();
  // (The track bar draws no text and keeps no font.)
  for (TWinControl* c : std::vector<TWinControl*>{&form->box, &form->check, &form->spin, &form->button})
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(c->Handle(), WM_GETFONT, 0, 0)), form->Font());
  LOGFONTW font{};
  ASSERT_TRUE(GetObjectW(form->Font(), sizeof font, &font));
  // A negative lfHeight is the character height without internal leading; -12 is the form's
  // FontHeight unchanged.
  EXPECT_EQ(font.lfHeight, -12);
  EXPECT_STREQ(font.lfFaceName, L"Arial");
}

TEST_F(Controls, ModalLoopEndsWhenTheFormClosesAndGoesThroughTheApplicationsHook) {
  // The callbacks below are plain functions that cannot capture, so they share statics. These
  // outlive a run and are set again at the start.
  static int hooked = 0;
  static TTestForm* shown = nullptr;
  hooked = 0;
  shown = form;
  Application.OnMessage = TMessageEvent::Of([](void*, MSG&, bool&) { ++hooked; }, nullptr);
  // Closing from inside the loop, as the title bar's close box would.
  SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    // The timer callback runs only when messages are dispatched, so this happens inside the modal
    // loop. Posting, not sending, puts the close request in the queue for the loop to fetch.
    PostMessageW(shown->Handle(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  // Application outlives this test, so the hook must not stay for the next one.
  Application.OnMessage.Clear();
  EXPECT_FALSE(form->Visible());
  EXPECT_GT(hooked, 0);
}

TEST_F(Controls, ModalLoopEndsOnAQuitRequestWithoutRunningOnClose) {
  static bool closed = false;
  closed = false;
  form->OnClose = TCloseEvent::Of([](void*, TObject*, TCloseAction&) { closed = true; }, nullptr);
  SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    // Ends the loop without any WM_CLOSE: the result is still mrCancel, but the close handler is
    // not asked.
    PostQuitMessage(0);
  });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(Application.Terminated());
}

TEST_F(Controls, CloseHandlerCanKeepAModalFormOpen) {
  static int closes = 0;
  static TTestForm* shown = nullptr;
  closes = 0;
  shown = form;
  form->OnClose = TCloseEvent::Of(
      [](void*, TObject*, TCloseAction& action) {
        // Refuses only the first request; the second keeps the action it was given, and the form
        // closes.
        if (++closes == 1) action = TCloseAction::None;
      },
      nullptr);
  // Unlike the timers above, this one keeps running, since the refused close has to be followed by
  // another. It stops posting once two closes are counted and is removed after the loop.
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
    if (closes < 2) PostMessageW(shown->Handle(), WM_CLOSE, 0, 0);
  });
  form->ShowModal();
  KillTimer(nullptr, timer);
  EXPECT_EQ(closes, 2);
}

}  // namespace
}  // namespace corvelle
