// Configuration mode in-process: the real dialog, filled from the registry of the test prefix,
// driven by the messages that the mouse and the keyboard would send, inside its modal loop.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ResourceStream.h"
#include "base/WideText.h"
#include "imaging/FastDIB.h"
#include "imaging/formats/JpegDecoder.h"
#include "shell/Entry.h"
#include "shell/Settings.h"
#include "shell/ufmCfgpas.h"
#include "tests/windows/TestSupport.h"
#include "ui/Application.h"

namespace corvelle {
namespace {

// The narrow helpers reach the registry through this constant, while StoredFolder, StoredText and
// PutText spell the same path as a wide literal. A changed path has to be changed in those three
// as well, or the folder tests read a different key from the one that SetUp deletes.
constexpr const char* kKey = "Software\\CorvelleScrSaver";
constexpr wchar_t kCaption[] = L"Corvelle Screensaver 1.0 Configuration";

// A record as text, so that two records compare with a readable difference.
std::string Describe(const TSettings& s) {
  std::string out;
  // Walks the kSettingFields table, so a value outside it never shows up in a comparison. The
  // folder texts are such values, and the tests compare them separately through StoredFolder and
  // StoredText.
  for (const auto& f : kSettingFields) out += std::string(f.Name) + "=" + std::to_string(StoredValue(s, f)) + " ";
  return out;
}

// Creates the key when it is missing and opens it otherwise, so one call can change a single value
// among others already stored. A negative number passes through the unsigned parameter as its bit
// pattern: -3 is stored as 4294967293. The ASSERT leaves only this helper on failure, and the
// calling test goes on.
void PutDWord(const char* name, uint32_t value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

// Writes the fields of the table and nothing else. The key then looks like one from before the
// picture folder existed, which the tests of old keys rely on; tests that need a folder add it
// with PutText or by hand.
void PutAll(const TSettings& s) {
  for (const auto& f : kSettingFields) PutDWord(f.Name, StoredValue(s, f));
}

// Yields nothing when the value is missing, is longer than four bytes or has a type other than
// REG_DWORD. RRF_RT_ANY lets other types through the call, so the check of the type afterwards is
// what turns them away.
std::optional<uint32_t> Stored(const char* name) {
  DWORD type = 0, value = 0, size = sizeof value;
  if (RegGetValueA(HKEY_CURRENT_USER, kKey, name, RRF_RT_ANY, &type, &value, &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return std::nullopt;
  return value;
}

// All seven stored values as a record, or nothing when any of them is missing.
std::optional<TSettings> StoredSettings() {
  TSettings s;
  for (const auto& f : kSettingFields) {
    const auto value = Stored(f.Name);
    // One missing value rejects the whole record. Skipping it instead would leave the default in
    // that field, and an incomplete store would compare equal to a complete one.
    if (!value) return std::nullopt;
    AssignStoredValue(s, f, *value);
  }
  return s;
}

// Tells "nothing was stored" apart from "a value is missing": even an empty key counts as
// existing. Tests that end with Close use it to show that the registry was not touched.
bool KeyExists() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Asks the window and not the control object, so a mark that changed in the object without
// reaching the screen would be noticed.
bool Checked(TWinControl& c) {
  return SendMessageW(c.Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
bool Enabled(TWinControl& c) {
  return IsWindowEnabled(c.Handle()) != FALSE;
}
// Keeps the low byte of each character, which suits the ASCII captions and digits compared with
// it. A character such as U+65E5 would come back as the single byte E5, so paths are read with
// WideText. Texts are cut at 255 characters.
std::string Text(TWinControl& c) {
  wchar_t text[256] = {};
  GetWindowTextW(c.Handle(), text, 256);
  std::string out;
  for (const wchar_t* p = text; *p; ++p) out += static_cast<char>(*p);
  return out;
}
int Position(TTrackBar& t) {
  return static_cast<int>(SendMessageW(t.Handle(), TBM_GETPOS, 0, 0));
}

// BM_CLICK acts like a press and release of the mouse and is sent, so the handlers have finished
// when this returns and the next line may check their effect. The press also takes the focus,
// which makes the field that had it run its own leaving code first.
void Click(TWinControl& c) {
  SendMessageW(c.Handle(), BM_CLICK, 0, 0);
}
// Sends the key to the control itself, past the message loop. No WM_CHAR follows by translation,
// so a test that needs the character has to send it too, as Type does.
void Key(TWinControl& c, WPARAM key) {
  SendMessageW(c.Handle(), WM_KEYDOWN, key, 1);
}
void Type(TWinControl& c, const std::string& keys) {
  // The step through unsigned char stops sign extension. Where char is signed, the byte EB would
  // otherwise widen to a huge WPARAM instead of 235.
  for (char k : keys) SendMessageW(c.Handle(), WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(k)), 1);
}

// What the dialog's windows show, read back from the windows themselves.
struct Shown {
  // ExpectShown's callers fill this record by position, so the order of the fields is part of each
  // call. For example {true, true, false, true, "4", 5, false, false} means both effect boxes
  // checked, smoothing unchecked but enabled, 4 seconds, speed 5, and both option boxes unchecked.
  bool showEff, rotozoom, smooth, smoothEnabled;
  std::string duration;
  int speed;
  bool hideClock, mouseMove;
};

void ExpectShown(TfmCfg& d, const Shown& e) {
  EXPECT_EQ(Checked(d.cbShowEff), e.showEff);
  EXPECT_EQ(Checked(d.cbRotozoom), e.rotozoom);
  EXPECT_EQ(Checked(d.cbSmooth), e.smooth);
  EXPECT_EQ(Enabled(d.cbSmooth), e.smoothEnabled);
  // The two effect boxes must stay enabled in each expected state, so they have no field in Shown.
  // Their rule that one remains checked works by undoing a click, not by disabling a box.
  EXPECT_TRUE(Enabled(d.cbShowEff) && Enabled(d.cbRotozoom));
  EXPECT_EQ(Text(d.seDuration), e.duration);
  EXPECT_EQ(Position(d.tbSpeed), e.speed);
  EXPECT_EQ(Checked(d.cbHideClock), e.hideClock);
  EXPECT_EQ(Checked(d.cbMouseMove), e.mouseMove);
}

// The file name is copied because its pointer need not outlive the call. The verb, parameters and
// directory stay raw pointers, since the test wants to know whether they were null; after the call
// they may be compared with nullptr but not read.
struct ShellCall {
  HWND owner;
  const char* verb;
  std::string file;
  const char* parameters;
  const char* directory;
  INT show;
};
std::vector<ShellCall> shellCalls;
std::vector<std::string> errorBoxes;

HINSTANCE WINAPI RecordShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                    INT show) {
  shellCalls.push_back({owner, verb, file ? file : "", parameters, directory, show});
  // ShellExecute reports success with a value above 32, and 33 is the smallest of those. A lower
  // result would send the caller down its failure path.
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
}

using Script = std::function<void(TfmCfg&)>;

// Gives each test an empty registry key, default Settings and a recording shell, and takes them
// away again afterwards. Tests put their stored values first, then call RunMode, whose script
// checks the open dialog, and finally look at the registry once the mode has returned. Derived
// fixtures that override SetUp and TearDown must call these.
class ConfigDialog : public testing::Test {
 protected:
  void SetUp() override {
    // The result is ignored because a missing key is the usual case here. It matters when an
    // earlier run stopped before its TearDown and left values behind.
    RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    // Settings is one global record that the dialog writes while it is open. Without this reset,
    // the choices of the previous test would be the starting values of the next.
    Settings = TSettings{};
    shellCalls.clear();
    errorBoxes.clear();
    savedShell_ = ShellExecuteProc;
    ShellExecuteProc = &RecordShellExecute;
    // Errors reported through the application are collected as text, and TearDown fails the test
    // if there were any. The lambda needs no object, hence the null context.
    Application.OnException =
        TEvent<const std::string&>::Of([](void*, const std::string& text) { errorBoxes.push_back(text); }, nullptr);
  }
  void TearDown() override {
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errorBoxes.empty()) << errorBoxes.front();
    Application.OnException.Clear();
    ShellExecuteProc = savedShell_;
    // Closing the dialog leaves a quit request behind. Taking it here keeps it from satisfying the
    // check of a later test that expects its own run to have made one.
    TakeQuitRequest();
    RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    Settings = TSettings{};
  }

  // Runs configuration mode (or the whole program with a command line); once the dialog is
  // up, the script runs inside its modal loop. Whatever the script leaves open is closed.
  static void RunMode(Script script, const char* commandLine = nullptr) {
    // The timer procedure must be a plain function, so the script reaches it through this static
    // pointer. It points at the parameter, which lives until RunMode returns; that is long enough
    // because the mode blocks until the dialog has closed.
    current_ = &script;
    // A timer without a window is delivered by whatever loop dispatches the thread's messages. The
    // mode has not started its loop yet, so the procedure cannot run before the dialog's modal
    // loop does, however long the dialog takes to open.
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
      // A timer repeats until it is killed. It has to go before the script runs, or a script that
      // lasts over 10 milliseconds could be followed by a second run of itself.
      KillTimer(nullptr, id);
      // With no dialog the script is skipped without an error. A test that must notice this has to
      // record that its script ran, as the command line test does with its flag.
      if (!fmCfg) return;
      (*current_)(*fmCfg);
      // Looks at fmCfg and its window again because the script may have closed the dialog itself.
      // The message is posted rather than sent, so the dialog closes from its own loop after this
      // procedure has returned. It also ends a run whose script left early through an ASSERT.
      if (fmCfg && fmCfg->HandleAllocated()) PostMessageW(fmCfg->Handle(), WM_CLOSE, 0, 0);
    });
    if (commandLine) {
      EXPECT_EQ(RunProgram(commandLine), 0);
    } else {
      RunConfigurationMode();
    }
    EXPECT_EQ(fmCfg, nullptr) << "the mode frees its dialog";
    // The script is about to go out of scope, so the pointer to it must not stay.
    current_ = nullptr;
  }

  static inline Script* current_ = nullptr;
  TShellExecuteProc savedShell_ = nullptr;
};

TEST_F(ConfigDialog, WindowIsTheDesignedFixedDialog) {
  RunMode([](TfmCfg& d) {
    const HWND w = d.Handle();
    wchar_t caption[128] = {};
    GetWindowTextW(w, caption, 128);
    EXPECT_STREQ(caption, kCaption);
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 513);
    EXPECT_EQ(client.bottom, 504);

    const LONG style = GetWindowLongW(w, GWL_STYLE);
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME. A plain truth test would pass
    // with one of them, so the masked value is compared with both.
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "not resizable";
    EXPECT_EQ(GetWindow(w, GW_OWNER), nullptr);

    RECT outer;
    GetWindowRect(w, &outer);
    // Halving whole numbers loses up to a pixel. A window 519 wide on a screen of 1024 could start
    // at 252 and end at 771, whose middle computes as 511 and not 512.
    EXPECT_NEAR((outer.left + outer.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((outer.top + outer.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);

    EXPECT_EQ(GetFocus(), d.buOk.Handle()) << "OK has the focus on opening";

    // Arial with a character height of 12 pixels.
    LOGFONTW font{};
    ASSERT_TRUE(
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(d.buOk.Handle(), WM_GETFONT, 0, 0)), sizeof font, &font));
    EXPECT_STREQ(font.lfFaceName, L"Arial");
    EXPECT_EQ(font.lfHeight, -12);
    // A character height, not a cell height: the cell is taller than 12 pixels.
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, d.Font());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    EXPECT_GT(tm.tmHeight, 12);
    // The font belongs to the dialog, so the context gets its former font back before it is
    // released.
    SelectObject(dc, old);

    // The button-face background, where no control is.
    UpdateWindow(w);
    EXPECT_EQ(GetPixel(dc, 300, 408), GetSysColor(COLOR_BTNFACE));
    ReleaseDC(w, dc);
  });
}

// The alpha of an icon's pixels, top row first.
std::vector<uint8_t> IconAlpha(HICON icon, int& width, int& height) {
  // GetIconInfo hands out fresh copies of the colour and mask bitmaps. Both belong to this
  // function and are deleted below; the icon itself stays with its owner.
  ICONINFO info{};
  // On failure width and height keep the caller's zeros. The caller compares them with the
  // system's sizes before it indexes the list, so the empty result is not read.
  if (!GetIconInfo(icon, &info)) return {};
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof bm, &bm);
  width = bm.bmWidth;
  height = bm.bmHeight;
  BITMAPINFO bi{};
  // The negative height asks for rows from the top down. With a positive one the first row of the
  // buffer would be the bottom of the icon.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, info.hbmColor, 0, height, bgra.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  std::vector<uint8_t> alpha;
  // Pixels are four bytes in the order blue, green, red, alpha, so the alpha values lie at 3, 7,
  // 11 and so on. An icon of 16 by 16 gives 1024 bytes and 256 entries.
  for (size_t i = 3; i < bgra.size(); i += 4) alpha.push_back(bgra[i]);
  return alpha;
}

TEST_F(ConfigDialog, TitleBarAndTaskBarShowTheProgramsIconAtTheSystemsSizes) {
  RunMode([](TfmCfg& d) {
    const struct {
      WPARAM kind;
      int cx, cy;
    } cases[] = {{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}, {ICON_BIG, SM_CXICON, SM_CYICON}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.kind == ICON_SMALL ? "small" : "big");
      const auto icon = reinterpret_cast<HICON>(SendMessageW(d.Handle(), WM_GETICON, c.kind, 0));
      ASSERT_NE(icon, nullptr);
      int w = 0, h = 0;
      const std::vector<uint8_t> alpha = IconAlpha(icon, w, h);
      // These stay ASSERTs because the indexes below rely on the sizes: they also catch the empty
      // list of a failed IconAlpha.
      ASSERT_EQ(w, GetSystemMetrics(c.cx));
      ASSERT_EQ(h, GetSystemMetrics(c.cy));
      // The round slice: transparent corners, an opaque middle.
      EXPECT_EQ(alpha[0], 0);
      EXPECT_EQ(alpha[static_cast<size_t>(w) * h - 1], 0);
      // Row times width plus column: for 16 by 16 this is 8 * 16 + 8 = 136, a pixel next to the
      // exact centre.
      EXPECT_EQ(alpha[static_cast<size_t>(h / 2) * w + w / 2], 255);
    }
  });
}

// What a person sees of the layout: every control in its group with its caption, nothing cut
// off by its group, the groups and rows in their order, and the two buttons at their place.
TEST_F(ConfigDialog, EveryControlSitsInItsGroupWithItsCaptionAndTheRowsKeepTheirOrder) {
  RunMode([](TfmCfg& d) {
    struct Member {
      const char* name;
      TWinControl* control;
      TWinControl* parent;  // nullptr: the form
      const char* caption;  // nullptr: none to check
    };
    // The expected captions assume an empty registry: "4" is the default duration, the path field
    // is empty and so is the folder list. For the drop-down list the window text is its chosen
    // item, hence "Their own pictures".
    const Member members[] = {
        {"Image1", &d.Image1, nullptr, nullptr},
        {"Bevel1", &d.Bevel1, nullptr, nullptr},
        {"buOk", &d.buOk, nullptr, "OK"},
        {"buCancel", &d.buCancel, nullptr, "Close"},
        {"gpSite", &d.gpSite, nullptr, " Products "},
        {"Label2", &d.Label2, &d.gpSite, "Please take a look at our web site for more wonderful screensavers"},
        {"buVisit", &d.buVisit, &d.gpSite, "Visit..."},
        {"gbSpeed", &d.gbSpeed, nullptr, " Effect Speed "},
        {"Label1", &d.Label1, &d.gbSpeed, "Smooth"},
        {"Label7", &d.Label7, &d.gbSpeed, "Fast"},
        {"tbSpeed", &d.tbSpeed, &d.gbSpeed, nullptr},
        {"gbImg", &d.gbImg, nullptr, " Image Duration "},
        {"Label5", &d.Label5, &d.gbImg, "Display each image for"},
        {"seDuration", &d.seDuration, &d.gbImg, "4"},
        {"Label6", &d.Label6, &d.gbImg, "seconds"},
        {"gbEffects", &d.gbEffects, nullptr, " Image effects "},
        {"cbShowEff", &d.cbShowEff, &d.gbEffects, "Show transition effects"},
        {"cbRotozoom", &d.cbRotozoom, &d.gbEffects, "Rotate and zoom pictures"},
        {"cbSmooth", &d.cbSmooth, &d.gbEffects, "Use smoothing"},
        {"gbOpt", &d.gbOpt, nullptr, " Options "},
        {"cbHideClock", &d.cbHideClock, &d.gbOpt, "Hide clock"},
        {"cbMouseMove", &d.cbMouseMove, &d.gbOpt, "Exit on mouse move"},
        {"gbPictures", &d.gbPictures, nullptr, " Pictures "},
        {"rbBuiltIn", &d.rbBuiltIn, &d.gbPictures, "Built-in photographs"},
        {"rbFolder", &d.rbFolder, &d.gbPictures, "Photographs in this folder:"},
        {"edFolder", &d.edFolder, &d.gbPictures, ""},
        {"buBrowse", &d.buBrowse, &d.gbPictures, "Browse..."},
        {"cbKeepProportions", &d.cbKeepProportions, &d.gbPictures, "Keep the photographs' proportions"},
        {"lbOtherMonitors", &d.lbOtherMonitors, &d.gbPictures, "On other monitors:"},
        {"cbOtherMonitors", &d.cbOtherMonitors, &d.gbPictures, "Their own pictures"},
        {"cbShowCaption", &d.cbShowCaption, &d.gbPictures, "Show the date and folder of each photograph"},
        {"cbFolders", &d.cbFolders, &d.gbPictures, ""},
        {"buAddFolder", &d.buAddFolder, &d.gbPictures, "Add..."},
        {"buRemoveFolder", &d.buRemoveFolder, &d.gbPictures, "Remove"},
    };
    // A control's rectangle in its parent's client coordinates.
    const auto place = [](TWinControl& c) {
      RECT r;
      GetWindowRect(c.Handle(), &r);
      // A RECT is laid out as two points, so mapping two points converts both corners at once.
      // Asking for the actual parent makes the result comparable with that parent's client
      // rectangle.
      MapWindowPoints(HWND_DESKTOP, GetParent(c.Handle()), reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    for (const Member& m : members) {
      SCOPED_TRACE(m.name);
      const HWND parent = m.parent ? m.parent->Handle() : d.Handle();
      EXPECT_EQ(GetParent(m.control->Handle()), parent);
      if (m.caption) {
        EXPECT_EQ(Text(*m.control), m.caption);
      }
      RECT inside;
      GetClientRect(parent, &inside);
      const RECT r = place(*m.control);
      // The right and bottom edges of a rectangle lie one past its last pixel, so a control may
      // end exactly at the edge of its group and still be whole.
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= inside.right && r.bottom <= inside.bottom)
          << "cut off: " << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
    }

    // The groups from top to bottom: duration beside the picture, effects and options side by
    // side, speed, products, then the buttons.
    const RECT picture = place(d.Bevel1), duration = place(d.gbImg), effects = place(d.gbEffects),
               options = place(d.gbOpt), speed = place(d.gbSpeed), site = place(d.gpSite), ok = place(d.buOk),
               close = place(d.buCancel);
    // These positions share one coordinate system because the compared boxes are direct children
    // of the form. A place inside a group counts from that group's corner and cannot be compared
    // with them.
    EXPECT_GE(duration.left, picture.right);
    EXPECT_GE(effects.top, picture.bottom);
    EXPECT_EQ(options.top, effects.top);
    EXPECT_GE(options.left, effects.right);
    EXPECT_GE(speed.top, effects.bottom);
    EXPECT_GE(site.top, speed.bottom);
    const RECT pictures = place(d.gbPictures);
    EXPECT_GE(pictures.top, site.bottom);
    EXPECT_GE(ok.top, pictures.bottom);

    // Rows inside the groups: left to right on one line, or stacked with one left edge.
    const auto leftToRight = [&](std::initializer_list<TWinControl*> row) {
      // Starts at the second control and compares it with the one before, so a row of three gives
      // two checks. Neighbours may touch but not overlap. The controls of one row must share a
      // parent, since place measures from it.
      for (auto it = row.begin() + 1; it < row.end(); ++it) EXPECT_LE(place(*it[-1]).right, place(**it).left);
    };
    const auto stacked = [&](std::initializer_list<TWinControl*> column) {
      for (auto it = column.begin() + 1; it < column.end(); ++it) {
        EXPECT_EQ(place(**it).left, place(*it[-1]).left);
        // Asks only that a control begins below the previous one, not that the two keep apart.
        EXPECT_GT(place(**it).top, place(*it[-1]).top);
      }
    };
    leftToRight({&d.Label5, &d.seDuration, &d.Label6});
    leftToRight({&d.Label1, &d.tbSpeed, &d.Label7});
    leftToRight({&d.Label2, &d.buVisit});
    stacked({&d.cbShowEff, &d.cbRotozoom, &d.cbSmooth});
    stacked({&d.cbHideClock, &d.cbMouseMove});
    stacked({&d.rbBuiltIn, &d.rbFolder});
    leftToRight({&d.rbFolder, &d.edFolder, &d.buBrowse});
    stacked({&d.rbBuiltIn, &d.rbFolder, &d.cbKeepProportions});
    EXPECT_GE(place(d.cbKeepProportions).top, place(d.buBrowse).bottom);
    leftToRight({&d.cbKeepProportions, &d.lbOtherMonitors, &d.cbOtherMonitors});
    EXPECT_EQ(place(d.cbOtherMonitors).right, place(d.buBrowse).right);
    // The caption's box at the end of the first row, the folders' row below the others.
    leftToRight({&d.rbBuiltIn, &d.cbShowCaption});
    EXPECT_EQ(place(d.cbShowCaption).right, place(d.buBrowse).right);
    stacked({&d.rbBuiltIn, &d.rbFolder, &d.cbKeepProportions, &d.cbFolders});
    // The extra 20 pixels make this a real row below the other monitors' list; a box shifted down
    // by a few pixels would not pass.
    EXPECT_GE(place(d.cbFolders).top, place(d.cbOtherMonitors).top + 20);
    leftToRight({&d.cbFolders, &d.buAddFolder, &d.buRemoveFolder});
    EXPECT_EQ(place(d.buRemoveFolder).right, place(d.buBrowse).right);
    EXPECT_EQ(place(d.buAddFolder).left, 336);

    // OK and Close: one size, side by side at the bottom, OK first.
    EXPECT_EQ(ok.left, 168);
    EXPECT_EQ(ok.top, 464);
    EXPECT_EQ(close.left, 272);
    EXPECT_EQ(close.top, 464);
    for (const RECT& r : {ok, close}) {
      EXPECT_EQ(r.right - r.left, 75);
      EXPECT_EQ(r.bottom - r.top, 25);
    }
  });
}

TEST_F(ConfigDialog, PictureIsDrawnOneToOneInsideALoweredFrame) {
  TFastDIB expected;
  {
    TResourceStream stream("DIALOGPICTURE", kBinaryResourceType);
    TJpegFriend jpeg;
    jpeg.LoadFromStream(stream);
    expected.LoadFromBitmapHandle(jpeg.Bitmap());
  }
  // The loop below reads 75 rows of 75 pixels with three bytes each. A picture of another size or
  // depth would make it read outside the rows, so the test ends here in that case.
  ASSERT_EQ(expected.Width(), 75);
  ASSERT_EQ(expected.Height(), 75);
  ASSERT_EQ(expected.Bpp(), 24);
  RunMode([&](TfmCfg& d) {
    UpdateWindow(d.Handle());
    HDC dc = GetDC(d.Handle());
    // Counts the differing pixels and checks once. An expectation inside the loop could print up
    // to 5625 failures for one misplaced picture.
    int wrong = 0;
    for (int y = 0; y < 75; ++y)
      for (int x = 0; x < 75; ++x) {
        const uint8_t* p = expected.Row(74 - y) + x * 3;  // storage rows run bottom-up
        // A pixel's bytes are stored as blue, green, red, so they are handed to RGB in reverse.
        // The picture's top left pixel lies at 8, 8 in the dialog, just inside the frame.
        if (GetPixel(dc, 8 + x, 8 + y) != RGB(p[2], p[1], p[0])) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
    // Shadow above and left of the picture, highlight below and right of it.
    for (int i : {7, 40, 82}) {
      EXPECT_EQ(GetPixel(dc, 7, i), GetSysColor(COLOR_BTNSHADOW)) << i;
      EXPECT_EQ(GetPixel(dc, i, 7), GetSysColor(COLOR_BTNSHADOW)) << i;
      EXPECT_EQ(GetPixel(dc, 83, i + 1), GetSysColor(COLOR_BTNHIGHLIGHT)) << i;
      EXPECT_EQ(GetPixel(dc, i + 1, 83), GetSysColor(COLOR_BTNHIGHLIGHT)) << i;
    }
    ReleaseDC(d.Handle(), dc);
  });
}

TEST_F(ConfigDialog, WithNoStoredKeyTheDefaultsAreShown) {
  RunMode([](TfmCfg& d) {
    ExpectShown(d, {true, true, true, true, "4", 5, false, false});
    EXPECT_EQ(Describe(Settings), Describe(TSettings{}));
  });
  // RunMode closed this dialog with WM_CLOSE, as the script left it open.
  EXPECT_FALSE(KeyExists()) << "closing stores nothing";
}

TEST_F(ConfigDialog, StoredValuesOutOfRangeAreShownInRangeAndStoredSoOnOk) {
  TSettings stored;
  // Both values miss their range on opposite sides: 100 seconds come down to 60, and speed -3
  // comes up to 0.
  stored.ImageDuration = 100;
  stored.EffectSpeed = -3;
  PutAll(stored);
  RunMode([](TfmCfg& d) {
    ExpectShown(d, {true, true, true, true, "60", 0, false, false});
    // The record is already corrected when the dialog opens, before a control has been touched. OK
    // then stores the corrected numbers without special treatment.
    EXPECT_EQ(Settings.ImageDuration, 60);
    EXPECT_EQ(Settings.EffectSpeed, 0);
    Click(d.buOk);
  });
  EXPECT_EQ(Stored("ImageDuration"), 60u);
  EXPECT_EQ(Stored("EffectSpeed"), 0u);
}

TEST_F(ConfigDialog, StoredSpeedAboveTheRangeIsShownAtTheFastEnd) {
  TSettings stored;
  stored.EffectSpeed = 11;
  PutAll(stored);
  RunMode([](TfmCfg& d) {
    EXPECT_EQ(Position(d.tbSpeed), 10);
    EXPECT_EQ(Settings.EffectSpeed, 10);
  });
}

TEST_F(ConfigDialog, ALoadThatFailsPartWayShowsWhatWasReadAndDefaultsForTheRest) {
  PutDWord("SmoothEnabled", 0);  // the load stops at the missing RotozoomEnabled
  // Smoothing shows the 0 that was read, while the remaining fields show their defaults. Its box
  // is still enabled because the default of RotozoomEnabled is true.
  RunMode([](TfmCfg& d) { ExpectShown(d, {true, true, false, true, "4", 5, false, false}); });
}

TEST_F(ConfigDialog, BothEffectBoxesStoredFalseOpenUncheckedWithSmoothingDisabled) {
  TSettings stored;
  stored.ShowNewEffectsEnabled = false;
  stored.RotozoomEnabled = false;
  stored.SmoothEnabled = true;
  PutAll(stored);
  RunMode([](TfmCfg& d) {
    // The dialog accepts a stored pair of false values as it is; the rule that one box remains
    // checked applies to clicks. Smoothing keeps its stored mark although its box is disabled.
    ExpectShown(d, {false, false, true, false, "4", 5, false, false});
    EXPECT_FALSE(Settings.ShowNewEffectsEnabled);
    EXPECT_FALSE(Settings.RotozoomEnabled);
  });
}

// With both boxes stored false, checking either is allowed, and then that box cannot be
// unchecked until the other one is checked.
class ConfigDialogFromBothUnchecked : public ConfigDialog, public testing::WithParamInterface<bool> {};

TEST_P(ConfigDialogFromBothUnchecked, TheCheckedBoxStaysCheckedUntilTheOtherIsChecked) {
  TSettings stored;
  stored.ShowNewEffectsEnabled = false;
  stored.RotozoomEnabled = false;
  PutAll(stored);
  const bool first = GetParam();  // true: "Show transition effects" first
  // The script takes first by copy and works on references picked with it, so one body covers both
  // directions. From here, box is the one clicked first and other its counterpart.
  RunMode([first](TfmCfg& d) {
    TCheckBox& box = first ? d.cbShowEff : d.cbRotozoom;
    TCheckBox& other = first ? d.cbRotozoom : d.cbShowEff;
    bool& setting = first ? Settings.ShowNewEffectsEnabled : Settings.RotozoomEnabled;
    Click(box);
    EXPECT_TRUE(Checked(box));
    EXPECT_TRUE(setting);
    // If "Show transition effects" was clicked, rotate and zoom is still unchecked and smoothing
    // stays disabled. In the other direction the click enables it.
    EXPECT_EQ(Enabled(d.cbSmooth), !first) << "smoothing follows rotate and zoom";
    Click(box);
    EXPECT_TRUE(Checked(box)) << "unchecking the only checked box is undone";
    EXPECT_TRUE(setting);
    // Now both are checked, so the next click on the first box leaves one checked and is allowed.
    // The run ends with box stored as 0 and other as 1.
    Click(other);
    Click(box);
    EXPECT_FALSE(Checked(box)) << "with the other one checked it may go";
    EXPECT_FALSE(setting);
    Click(d.buOk);
  });
  EXPECT_EQ(Stored(first ? "ShowNewEffectsEnabled" : "RotozoomEnabled"), 0u);
  EXPECT_EQ(Stored(first ? "RotozoomEnabled" : "ShowNewEffectsEnabled"), 1u);
}

// The generator covers both values of the parameter. The names replace the default numbering in
// the test's name and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EitherBoxFirst, ConfigDialogFromBothUnchecked, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("ShowEffectsFirst") : std::string("RotozoomFirst");
                         });

TEST_F(ConfigDialog, UncheckingShowEffectsWhileRotozoomIsUncheckedIsUndone) {
  RunMode([](TfmCfg& d) {
    Click(d.cbRotozoom);  // allowed: "Show transition effects" is checked
    // The case under test needs this box to be unchecked first. If the click had not worked, the
    // next click would be an allowed one and would prove nothing.
    ASSERT_FALSE(Checked(d.cbRotozoom));
    Click(d.cbShowEff);
    EXPECT_TRUE(Checked(d.cbShowEff));
    EXPECT_TRUE(Settings.ShowNewEffectsEnabled);
  });
}

TEST_F(ConfigDialog, UncheckingRotozoomWhileShowEffectsIsUncheckedIsUndone) {
  RunMode([](TfmCfg& d) {
    Click(d.cbShowEff);  // allowed: "Rotate and zoom pictures" is checked
    ASSERT_FALSE(Checked(d.cbShowEff));
    ASSERT_FALSE(Settings.ShowNewEffectsEnabled);
    Click(d.cbRotozoom);
    EXPECT_TRUE(Checked(d.cbRotozoom));
    EXPECT_TRUE(Enabled(d.cbSmooth));
    EXPECT_TRUE(Settings.RotozoomEnabled);
  });
}

TEST_F(ConfigDialog, SmoothingIsEnabledExactlyWhileRotozoomIsCheckedAndKeepsItsMark) {
  RunMode([](TfmCfg& d) {
    for (bool smooth : {true, false}) {
      SCOPED_TRACE(smooth ? "smoothing checked" : "smoothing unchecked");
      // Clicks only when the box differs from the wanted state. It opens checked, so the first
      // pass leaves it alone and the second unchecks it.
      if (Checked(d.cbSmooth) != smooth) Click(d.cbSmooth);
      Click(d.cbRotozoom);
      EXPECT_FALSE(Checked(d.cbRotozoom));
      EXPECT_FALSE(Settings.RotozoomEnabled);
      EXPECT_FALSE(Enabled(d.cbSmooth));
      EXPECT_EQ(Checked(d.cbSmooth), smooth);
      EXPECT_EQ(Settings.SmoothEnabled, smooth);
      Click(d.cbRotozoom);
      EXPECT_TRUE(Enabled(d.cbSmooth));
      EXPECT_EQ(Checked(d.cbSmooth), smooth);
      EXPECT_EQ(Settings.SmoothEnabled, smooth);
    }
  });
}

TEST_F(ConfigDialog, EveryBoxWritesItsSettingAtOnce) {
  // No OK is clicked here: the point is that Settings changes with the click itself. The registry
  // changes later, when OK stores the record.
  RunMode([](TfmCfg& d) {
    Click(d.cbHideClock);
    EXPECT_TRUE(Settings.HideClock);
    Click(d.cbMouseMove);
    EXPECT_TRUE(Settings.MouseMoveExit);
    Click(d.cbSmooth);
    EXPECT_FALSE(Settings.SmoothEnabled);
    Click(d.cbHideClock);
    EXPECT_FALSE(Settings.HideClock);
  });
}

struct Typing {
  const char* name;
  std::string keys;  // typed over the selected "4"
  // The number in Settings while the field still has the focus, which may lie outside the range.
  // The field corrects it when it loses the focus.
  int32_t whileFocused;
  std::string textAfter;
  int32_t afterAndStored;
};

class ConfigDialogDuration : public ConfigDialog, public testing::WithParamInterface<Typing> {};

TEST_P(ConfigDialogDuration, TypedTextIsKeptWhileFocusedAndBroughtIntoRangeWhenOkTakesTheFocus) {
  const Typing t = GetParam();
  RunMode([&t](TfmCfg& d) {
    // Taking the focus selects the old text, so the typed characters replace "4". Without the
    // selection "99" would be added to it.
    d.seDuration.SetFocus();
    Type(d.seDuration, t.keys);
    EXPECT_EQ(Settings.ImageDuration, t.whileFocused);
    // The click first takes the focus from the field, which brings the number into range, and then
    // stores. For "99" Settings goes from 99 to 60 before the registry is written; in the other
    // order 99 would be stored.
    Click(d.buOk);
    EXPECT_EQ(Text(d.seDuration), t.textAfter);
    EXPECT_EQ(Settings.ImageDuration, t.afterAndStored);
  });
  EXPECT_EQ(Stored("ImageDuration"), static_cast<uint32_t>(t.afterAndStored));
}

// An emptied field counts as 0 and stays empty, while -5 is out of range and rewritten as "0".
// Both end with the same stored value but with different text.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigDialogDuration,
                         testing::Values(Typing{"NinetyNine", "99", 99, "60", 60},
                                         Typing{"MinusFive", "-5", -5, "0", 0}, Typing{"Emptied", "\b", 0, "", 0},
                                         Typing{"InRange", "17", 17, "17", 17}),
                         [](const testing::TestParamInfo<Typing>& info) { return std::string(info.param.name); });

TEST_F(ConfigDialog, TheSliderWritesEveryPositionAtOnceAndOkStoresTheLast) {
  RunMode([](TfmCfg& d) {
    d.tbSpeed.SetFocus();
    // The default speed is 5, so three steps to the right give 6, 7 and 8, with Settings following
    // after each.
    for (int expected : {6, 7, 8}) {
      Key(d.tbSpeed, VK_RIGHT);
      EXPECT_EQ(Settings.EffectSpeed, expected);
    }
    Click(d.buOk);
  });
  EXPECT_EQ(Stored("EffectSpeed"), 8u);
}

TEST_F(ConfigDialog, OkStoresAllSevenEvenWithoutAnyChange) {
  RunMode([](TfmCfg& d) { Click(d.buOk); });
  const auto stored = StoredSettings();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(Describe(*stored), Describe(TSettings{}));
  EXPECT_TRUE(TakeQuitRequest()) << "closing asks the application to end, and the mode leaves the request";
}

TEST_F(ConfigDialog, OkStoresTheEditedValues) {
  RunMode([](TfmCfg& d) {
    Click(d.cbSmooth);
    // Allowed because "Rotate and zoom pictures" stays checked. Unchecking both would be undone
    // and the expected record below would not match.
    Click(d.cbShowEff);
    Click(d.cbHideClock);
    Click(d.cbMouseMove);
    d.seDuration.SetFocus();
    Type(d.seDuration, "30");
    // Moving the focus here also makes the duration field finish its edit. One step to the left
    // then takes the speed from 5 to 4.
    d.tbSpeed.SetFocus();
    Key(d.tbSpeed, VK_LEFT);
    Click(d.buOk);
  });
  TSettings expected;
  expected.SmoothEnabled = false;
  expected.ShowNewEffectsEnabled = false;
  expected.HideClock = true;
  expected.MouseMoveExit = true;
  expected.ImageDuration = 30;
  expected.EffectSpeed = 4;
  // The optional is read directly in the next line, so a missing value has to end the test here.
  ASSERT_TRUE(StoredSettings().has_value());
  EXPECT_EQ(Describe(*StoredSettings()), Describe(expected));
}

struct CloseWay {
  const char* name;
  // A plain function pointer is enough, because the lambdas in the table below capture nothing.
  void (*close)(TfmCfg&);
};

class ConfigDialogClosed : public ConfigDialog, public testing::WithParamInterface<CloseWay> {};

TEST_P(ConfigDialogClosed, StoresNothingAndTheNextRunShowsTheStoredValues) {
  TSettings stored;
  stored.ImageDuration = 12;
  stored.EffectSpeed = 3;
  stored.MouseMoveExit = true;
  PutAll(stored);
  const CloseWay way = GetParam();
  // Changes a box, an already checked box, the slider and the duration before closing, so a value
  // written by mistake would show up in the comparison with the stored record.
  RunMode([&way](TfmCfg& d) {
    Click(d.cbHideClock);
    Click(d.cbMouseMove);
    d.tbSpeed.SetFocus();
    Key(d.tbSpeed, VK_RIGHT);
    d.seDuration.SetFocus();
    Type(d.seDuration, "50");
    way.close(d);
    // The script still runs inside the modal loop, so the dialog exists and its result can be
    // read. A result other than mrNone is what ends that loop.
    EXPECT_NE(d.ModalResult, mrNone) << "the dialog closes";
  });
  ASSERT_TRUE(StoredSettings().has_value());
  EXPECT_EQ(Describe(*StoredSettings()), Describe(stored));
  EXPECT_TRUE(TakeQuitRequest());

  // The abandoned edits are still in the global record. Clearing it makes sure that the values
  // shown next come from the registry and not from the previous run.
  Settings = TSettings{};
  RunMode([](TfmCfg& d) { ExpectShown(d, {true, true, true, true, "12", 3, false, true}); });
}

// The three ways enter at different depths: a button click, the WM_CLOSE of the window, and the
// system command that default processing turns into WM_CLOSE.
INSTANTIATE_TEST_SUITE_P(
    Ways, ConfigDialogClosed,
    testing::Values(CloseWay{"CloseButton", [](TfmCfg& d) { Click(d.buCancel); }},
                    CloseWay{"TitleBarCloseBox", [](TfmCfg& d) { SendMessageW(d.Handle(), WM_CLOSE, 0, 0); }},
                    CloseWay{"SystemMenuOrAltF4",
                             [](TfmCfg& d) { SendMessageW(d.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }}),
    [](const testing::TestParamInfo<CloseWay>& info) { return std::string(info.param.name); });

TEST_F(ConfigDialog, VisitOpensTheProductPageThroughTheShellAndTheDialogStaysOpen) {
  RunMode([](TfmCfg& d) {
    Click(d.buVisit);
    EXPECT_EQ(d.ModalResult, mrNone);
    EXPECT_TRUE(IsWindowVisible(d.Handle()));
  });
  ASSERT_EQ(shellCalls.size(), 1u);
  const ShellCall& call = shellCalls[0];
  EXPECT_EQ(call.owner, nullptr);
  EXPECT_EQ(call.verb, nullptr);
  EXPECT_EQ(call.file, kProductUrl);
  EXPECT_EQ(call.parameters, nullptr);
  EXPECT_EQ(call.directory, nullptr);
  EXPECT_EQ(call.show, SW_SHOWNORMAL);
  // rfind with position 0 can match only at the start, so this asks whether the address begins
  // with "http" without searching the rest.
  EXPECT_EQ(std::string(kProductUrl).rfind("http", 0), 0u) << kProductUrl;
  EXPECT_FALSE(KeyExists());
}

TEST_F(ConfigDialog, EnterClicksOnlyAFocusedPushButtonAndEscDoesNothing) {
  RunMode([](TfmCfg& d) {
    // Sends the down, the character and the up that a real key produces, since a control may react
    // to one of the three. Bits 30 and 31 in the last message say that the key was down and is now
    // being released.
    auto press = [](TWinControl& c, WPARAM key, wchar_t character) {
      c.SetFocus();
      SendMessageW(c.Handle(), WM_KEYDOWN, key, 1);
      SendMessageW(c.Handle(), WM_CHAR, character, 1);
      SendMessageW(c.Handle(), WM_KEYUP, key, 0xC0000001);
    };
    press(d.buOk, VK_ESCAPE, 0x1B);
    press(d.cbHideClock, VK_RETURN, L'\r');
    press(d.tbSpeed, VK_RETURN, L'\r');
    press(d.tbSpeed, VK_ESCAPE, 0x1B);
    // Checked after the four presses together: no Esc or Enter so far may have closed the dialog,
    // changed the box or opened the page.
    EXPECT_EQ(d.ModalResult, mrNone);
    EXPECT_FALSE(Checked(d.cbHideClock));
    EXPECT_TRUE(shellCalls.empty());

    press(d.buVisit, VK_RETURN, L'\r');
    EXPECT_EQ(shellCalls.size(), 1u);
    EXPECT_EQ(d.ModalResult, mrNone);

    // Comes last because it closes the dialog; the earlier presses need it open.
    press(d.buOk, VK_RETURN, L'\r');
    EXPECT_NE(d.ModalResult, mrNone);
  });
  EXPECT_TRUE(StoredSettings().has_value()) << "Enter on OK stores";
}

TEST_F(ConfigDialog, EnterInTheDurationFieldIsRefusedWithABeep) {
  // Static so that the replacement for ControlBeep, a plain function pointer without captures, can
  // reach it. Its initialiser runs once per process, so it is set to 0 again for a repeated run of
  // the test.
  static int beeps = 0;
  beeps = 0;
  void (*savedBeep)() = ControlBeep;
  ControlBeep = [] { ++beeps; };
  RunMode([](TfmCfg& d) {
    d.seDuration.SetFocus();
    SendMessageW(d.seDuration.Handle(), WM_KEYDOWN, VK_RETURN, 1);
    SendMessageW(d.seDuration.Handle(), WM_CHAR, L'\r', 1);
    Type(d.seDuration, "x");
    // One beep for Enter and one for the letter, which shows that both are refused in the same way
    // and that the text stays "4".
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(Text(d.seDuration), "4");
    EXPECT_EQ(d.ModalResult, mrNone);
  });
  // Restored after the mode has returned. An ASSERT in a script leaves just the script, so this
  // line would still be reached.
  ControlBeep = savedBeep;
  EXPECT_FALSE(KeyExists());
}

TEST_F(ConfigDialog, TabMovesTheFocusInTabOrderAndSkipsDisabledSmoothing) {
  TSettings stored;
  stored.RotozoomEnabled = false;  // "Use smoothing" disabled
  PutAll(stored);
  RunMode([](TfmCfg& d) {
    // The order begins after OK, which has the focus on opening, and comes round to it at the end.
    // "Use smoothing" is absent as it is disabled, and rbFolder because Tab stops at the checked
    // choice of the pair, here rbBuiltIn.
    const std::vector<std::pair<const char*, TWinControl*>> order = {{"buCancel", &d.buCancel},
                                                                     {"buVisit", &d.buVisit},
                                                                     {"tbSpeed", &d.tbSpeed},
                                                                     {"seDuration", &d.seDuration},
                                                                     {"cbShowEff", &d.cbShowEff},
                                                                     {"cbRotozoom", &d.cbRotozoom},
                                                                     {"cbHideClock", &d.cbHideClock},
                                                                     {"cbMouseMove", &d.cbMouseMove},
                                                                     {"rbBuiltIn", &d.rbBuiltIn},
                                                                     {"edFolder", &d.edFolder},
                                                                     {"buBrowse", &d.buBrowse},
                                                                     {"cbKeepProportions", &d.cbKeepProportions},
                                                                     {"cbOtherMonitors", &d.cbOtherMonitors},
                                                                     {"cbShowCaption", &d.cbShowCaption},
                                                                     {"cbFolders", &d.cbFolders},
                                                                     // Remove: disabled with no folder
                                                                     {"buAddFolder", &d.buAddFolder},
                                                                     {"buOk", &d.buOk}};
    ASSERT_EQ(GetFocus(), d.buOk.Handle());
    for (const auto& [name, control] : order) {
      // The key goes to whichever window has the focus now, so the walk follows the dialog's own
      // moves. After one wrong step the following ones would fail too; the first failure is the
      // one to read.
      SendMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
      EXPECT_EQ(GetFocus(), control->Handle()) << "forward to " << name;
    }
    // Shift+Tab goes the other way.
    BYTE keys[256];
    GetKeyboardState(keys);
    // The high bit of an entry marks the key as held. Sending a message does not change the
    // keyboard state, so Shift is set in the thread's table by hand.
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    // The focus is on buOk again, which is the last entry, so the way back starts with the one
    // before it and ends at buCancel.
    for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
      SendMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
      EXPECT_EQ(GetFocus(), it->second->Handle()) << "back to " << it->first;
    }
    // The table belongs to the thread and outlasts the dialog. Left as it is, later tests would
    // see Shift held down.
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
  });
}

TEST_F(ConfigDialog, ArrowKeysMoveTheFocusInTabOrderExceptOnTheSliderAndTheDurationField) {
  RunMode([](TfmCfg& d) {
    struct Step {
      WPARAM key;
      TWinControl* focus;
      const char* name;
      // Set on the steps that go back with Tab, from controls that keep the arrow keys for
      // themselves.
      bool shift = false;
    };
    // Each step starts where the previous one ended, so a step added or removed in the middle
    // changes what all later ones mean. The number in the failure message is the position in this
    // list, counted from 0.
    const Step steps[] = {
        // Right and Down go on, Left and Up back, around the end of the order.
        {VK_DOWN, &d.buCancel, "buCancel"},
        {VK_RIGHT, &d.buVisit, "buVisit"},
        {VK_LEFT, &d.buCancel, "buCancel"},
        {VK_UP, &d.buOk, "buOk"},
        {VK_UP, &d.buAddFolder, "buAddFolder"},
        {VK_UP, &d.cbFolders, "cbFolders"},
        // Each list keeps its arrows for its choice.
        {VK_DOWN, &d.cbFolders, "cbFolders"},
        {VK_TAB, &d.cbShowCaption, "cbShowCaption", true},
        {VK_UP, &d.cbOtherMonitors, "cbOtherMonitors"},
        {VK_DOWN, &d.cbOtherMonitors, "cbOtherMonitors"},
        {VK_UP, &d.cbOtherMonitors, "cbOtherMonitors"},
        {VK_TAB, &d.cbKeepProportions, "cbKeepProportions", true},
        {VK_UP, &d.buBrowse, "buBrowse"},
        {VK_UP, &d.edFolder, "edFolder"},
        // The path field keeps its arrows for its caret.
        {VK_UP, &d.edFolder, "edFolder"},
        {VK_TAB, &d.buBrowse, "buBrowse"},
        {VK_DOWN, &d.cbKeepProportions, "cbKeepProportions"},
        {VK_DOWN, &d.cbOtherMonitors, "cbOtherMonitors"},
        {VK_TAB, &d.cbShowCaption, "cbShowCaption"},
        {VK_DOWN, &d.cbFolders, "cbFolders"},
        {VK_TAB, &d.buAddFolder, "buAddFolder"},
        {VK_TAB, &d.buOk, "buOk"},
        {VK_DOWN, &d.buCancel, "buCancel"},
        {VK_DOWN, &d.buVisit, "buVisit"},
        {VK_DOWN, &d.tbSpeed, "tbSpeed"},
        // The slider keeps its arrows: 5 to 7.
        {VK_RIGHT, &d.tbSpeed, "tbSpeed"},
        {VK_DOWN, &d.tbSpeed, "tbSpeed"},
        {VK_TAB, &d.seDuration, "seDuration"},
        // So does the duration field: Up and Down step it, 4 to 6, Left and Right move the caret.
        {VK_UP, &d.seDuration, "seDuration"},
        {VK_LEFT, &d.seDuration, "seDuration"},
        {VK_UP, &d.seDuration, "seDuration"},
        {VK_RIGHT, &d.seDuration, "seDuration"},
        {VK_TAB, &d.cbShowEff, "cbShowEff"},
        {VK_RIGHT, &d.cbRotozoom, "cbRotozoom"},
        {VK_DOWN, &d.cbSmooth, "cbSmooth"},
        {VK_UP, &d.cbRotozoom, "cbRotozoom"},
        {VK_DOWN, &d.cbSmooth, "cbSmooth"},
        {VK_DOWN, &d.cbHideClock, "cbHideClock"},
        {VK_RIGHT, &d.cbMouseMove, "cbMouseMove"},
        {VK_LEFT, &d.cbHideClock, "cbHideClock"},
        {VK_RIGHT, &d.cbMouseMove, "cbMouseMove"},
        // Into the pictures group at its checked choice.
        {VK_DOWN, &d.rbBuiltIn, "rbBuiltIn"},
    };
    ASSERT_EQ(GetFocus(), d.buOk.Handle());
    int n = 0;
    for (const Step& step : steps) {
      BYTE keys[256];
      GetKeyboardState(keys);
      // Written for every step, pressed or not, so that no Shift from outside this test affects
      // the plain steps.
      keys[VK_SHIFT] = step.shift ? 0x80 : 0;
      SetKeyboardState(keys);
      SendMessageW(GetFocus(), WM_KEYDOWN, step.key, 1);
      keys[VK_SHIFT] = 0;
      SetKeyboardState(keys);
      EXPECT_EQ(GetFocus(), step.focus->Handle()) << "step " << n << ": to " << step.name;
      ++n;
    }
    // Two keys reached the slider while it had the focus, Right and Down, and each added one to
    // the default 5. The two Up keys in the duration field took 4 to 6 in the same way.
    EXPECT_EQ(Position(d.tbSpeed), 7);
    EXPECT_EQ(Text(d.seDuration), "6");
    EXPECT_EQ(Settings.EffectSpeed, 7);
    EXPECT_EQ(Settings.ImageDuration, 6);
    EXPECT_EQ(Settings.OtherMonitors, omOwnShow) << "down and up again";
    // Moving the focus changes no check mark.
    EXPECT_TRUE(Checked(d.cbShowEff) && Checked(d.cbRotozoom) && Checked(d.cbSmooth));
    EXPECT_FALSE(Checked(d.cbHideClock) || Checked(d.cbMouseMove) || Checked(d.cbShowCaption));
  });
}

// --- The "Pictures" group ---------------------------------------------------------------------

std::wstring WideText(TWinControl& c) {
  // Holds up to 1023 characters; longer texts are cut, so the test of long paths uses WholeText.
  wchar_t text[1024] = {};
  GetWindowTextW(c.Handle(), text, 1024);
  return text;
}

// A missing value gives nothing and an empty one gives an empty text. The tests tell the two
// apart: an old key has no folder at all, while OK stores an empty one for the built-in
// photographs.
std::optional<std::wstring> StoredFolder() {
  wchar_t text[1024] = {};
  DWORD type = 0, size = sizeof text;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\CorvelleScrSaver", L"PictureFolder", RRF_RT_ANY, &type, text,
                   &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  return std::wstring(text);
}

// Mixes a letter beyond ASCII with two Japanese characters, so a path that took a detour through
// narrow text would probably come back changed.
const std::wstring kChosen = L"C:\\Users\\Zo\u00eb\\Fotos \u65e5\u672c";

// The folder picker's seam: answers with `answer` (kChosen unless a test says otherwise), or
// cancels, and counts its calls.
struct Picker {
  // Static members, because PickFolderProc is a plain function pointer. SetUp resets the count,
  // the cancel flag and the answer; start and owner keep the last call's arguments and mean
  // something only after a call.
  static inline int calls = 0;
  static inline bool cancel = false;
  static inline std::wstring answer;
  static inline std::wstring start;
  static inline HWND owner = nullptr;
  static bool Pick(HWND o, const std::wstring& s, std::wstring& chosen) {
    ++calls;
    owner = o;
    start = s;
    // A cancelled call leaves chosen as it was but has already recorded its arguments, so a test
    // can see where the picker would have opened without changing the folder.
    if (cancel) return false;
    chosen = answer;
    return true;
  }
};

const std::wstring kPictures = L"C:\\users\\Zo\u00eb\\Pictures";

// The known-folder seam: the user's Pictures folder is kPictures, or there is none.
struct PicturesFolder {
  static inline bool exists = true;
  // Lets a test prove that the lookup is made when the folder choice is first taken, and not on
  // opening or once a folder is filled in.
  static inline int calls = 0;
  static bool Find(std::wstring& path) {
    ++calls;
    if (!exists) return false;
    path = kPictures;
    return true;
  }
};

class PicturesGroup : public ConfigDialog {
 protected:
  void SetUp() override {
    // The base runs first, so the two replaced functions are added to an environment that is
    // already clean. TearDown goes in the opposite order.
    ConfigDialog::SetUp();
    saved_ = PickFolderProc;
    PickFolderProc = &Picker::Pick;
    Picker::calls = 0;
    Picker::cancel = false;
    Picker::answer = kChosen;
    savedPictures_ = PicturesFolderProc;
    PicturesFolderProc = &PicturesFolder::Find;
    PicturesFolder::exists = true;
    PicturesFolder::calls = 0;
  }
  void TearDown() override {
    PickFolderProc = saved_;
    PicturesFolderProc = savedPictures_;
    ConfigDialog::TearDown();
  }
  TPickFolderProc saved_ = nullptr;
  TPicturesFolderProc savedPictures_ = nullptr;
};

TEST_F(PicturesGroup, OpensOnTheBuiltInPicturesWithAReadOnlyEmptyPath) {
  RunMode([](TfmCfg& d) {
    EXPECT_TRUE(Checked(d.rbBuiltIn));
    EXPECT_FALSE(Checked(d.rbFolder));
    EXPECT_EQ(WideText(d.edFolder), L"");
    EXPECT_TRUE(GetWindowLongW(d.edFolder.Handle(), GWL_STYLE) & ES_READONLY);
    // The style bit alone shows the intention; the typed character shows that the field really
    // refuses input.
    SendMessageW(d.edFolder.Handle(), WM_CHAR, L'x', 1);
    EXPECT_EQ(WideText(d.edFolder), L"");
    EXPECT_EQ(Settings.PictureFolder, L"");
  });
}

TEST_F(PicturesGroup, BrowseSelectsTheFolderAndOkStoresIt) {
  RunMode([](TfmCfg& d) {
    Click(d.buBrowse);
    EXPECT_EQ(Picker::calls, 1);
    EXPECT_EQ(Picker::owner, d.Handle());
    EXPECT_EQ(WideText(d.edFolder), kChosen);
    // Picking a folder also switches the choice, so the user does not have to click the radio
    // button as well.
    EXPECT_TRUE(Checked(d.rbFolder));
    EXPECT_FALSE(Checked(d.rbBuiltIn));
    EXPECT_EQ(Settings.PictureFolder, kChosen);
    // Back to the built-in pictures and again to the folder: each written at once.
    Click(d.rbBuiltIn);
    // The built-in photographs are expressed by an empty PictureFolder. The field keeps the path,
    // which is how the click on rbFolder below can bring it back without asking again.
    EXPECT_EQ(Settings.PictureFolder, L"");
    EXPECT_EQ(WideText(d.edFolder), kChosen);
    Click(d.rbFolder);
    EXPECT_EQ(Settings.PictureFolder, kChosen);
    Click(d.buOk);
  });
  EXPECT_EQ(StoredFolder(), kChosen);
  EXPECT_TRUE(StoredSettings().has_value());
}

TEST_F(PicturesGroup, ACancelledPickerChangesNothing) {
  Picker::cancel = true;
  RunMode([](TfmCfg& d) {
    Click(d.buBrowse);
    EXPECT_EQ(Picker::calls, 1);
    EXPECT_TRUE(Checked(d.rbBuiltIn));
    EXPECT_EQ(WideText(d.edFolder), L"");
    EXPECT_EQ(Settings.PictureFolder, L"");
  });
}

TEST_F(PicturesGroup, CloseStoresNothing) {
  RunMode([](TfmCfg& d) {
    // The folder has reached Settings by now, so the check below shows that Close does not pass it
    // on to the registry.
    Click(d.buBrowse);
    Click(d.buCancel);
  });
  EXPECT_FALSE(KeyExists());
}

TEST_F(PicturesGroup, AStoredFolderOpensSelectedAndTheBrowserStartsThere) {
  // A load stops at a missing value, so the seven numbers are stored before the folder is added.
  PutAll(TSettings{});
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const std::wstring folder = L"D:\\Bilder \u00e4";
  // The size is in bytes and includes the terminating zero: the 11 characters of this path take
  // (11 + 1) * 2 = 24 bytes.
  RegSetValueExW(key, L"PictureFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                 static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  RunMode([&](TfmCfg& d) {
    EXPECT_TRUE(Checked(d.rbFolder));
    EXPECT_FALSE(Checked(d.rbBuiltIn));
    EXPECT_EQ(WideText(d.edFolder), folder);
    // The picker still records its starting folder when cancelled, and the stored path stays in
    // the field.
    Picker::cancel = true;
    Click(d.buBrowse);
    EXPECT_EQ(Picker::start, folder);
  });
}

TEST_F(PicturesGroup, AnOldKeyWithoutTheFolderOpensAsBeforeAndOkAddsAnEmptyOne) {
  TSettings stored;
  stored.ImageDuration = 17;
  stored.HideClock = true;
  PutAll(stored);
  RunMode([](TfmCfg& d) {
    EXPECT_TRUE(Checked(d.rbBuiltIn));
    EXPECT_EQ(Text(d.seDuration), "17");
    EXPECT_TRUE(Checked(d.cbHideClock));
    Click(d.buOk);
  });
  EXPECT_EQ(Describe(*StoredSettings()), Describe(stored));
  // An empty text, not a missing value: OK writes the folder even when there is none.
  EXPECT_EQ(StoredFolder(), L"");
}

TEST_F(PicturesGroup, ArrowKeysMoveBetweenTheTwoChoices) {
  RunMode([](TfmCfg& d) {
    // Fills the field first, so that the arrow key later finds kChosen in it. With an empty field,
    // choosing the folder would propose the user's Pictures folder instead.
    Click(d.buBrowse);
    Click(d.rbBuiltIn);
    d.rbBuiltIn.SetFocus();
    // An arrow key between the two choices moves the focus and the mark together, and the setting
    // is written as after a click.
    Key(d.rbBuiltIn, VK_DOWN);
    EXPECT_EQ(GetFocus(), d.rbFolder.Handle());
    EXPECT_TRUE(Checked(d.rbFolder));
    EXPECT_EQ(Settings.PictureFolder, kChosen);
    Key(d.rbFolder, VK_UP);
    EXPECT_EQ(GetFocus(), d.rbBuiltIn.Handle());
    EXPECT_TRUE(Checked(d.rbBuiltIn));
    EXPECT_EQ(Settings.PictureFolder, L"");
    // Tab leaves the group's checked choice for the path, not for the other choice.
    SendMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
    EXPECT_EQ(GetFocus(), d.edFolder.Handle());
  });
}

// The proportions' and the caption's boxes: each written at once, stored by OK after the
// folder, shown as stored on the next run; an old key without the value opens unchecked.
TEST_F(PicturesGroup, LateBoxesAreWrittenAtOnceStoredByOkAndShownNextTime) {
  // Pointers to members let one body test both boxes. In d.*b.box the dot binds first, so it reads
  // as d.*(b.box).
  const struct {
    const char* name;
    TCheckBox TfmCfg::*box;
    bool TSettings::*flag;
  } boxes[] = {{"KeepProportions", &TfmCfg::cbKeepProportions, &TSettings::KeepProportions},
               {"ShowCaption", &TfmCfg::cbShowCaption, &TSettings::ShowCaption}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.name);
    // SetUp ran once for the whole test, so the second pass clears the key and the record itself;
    // otherwise it would open with the first box still stored as checked.
    RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    PutAll(TSettings{});
    Settings = TSettings{};
    RunMode([&](TfmCfg& d) {
      TCheckBox& box = d.*b.box;
      EXPECT_FALSE(Checked(box));
      Click(box);
      EXPECT_TRUE(Settings.*b.flag);
      Click(box);
      EXPECT_FALSE(Settings.*b.flag);
      // The third click leaves the box checked, after one click has set the flag and one has
      // cleared it, so that OK stores a 1 that differs from the default.
      Click(box);
      Click(d.buOk);
    });
    // OK stores both boxes, the untouched one as 0. A name bound to the wrong flag would show
    // here.
    for (const auto& other : boxes) EXPECT_EQ(Stored(other.name), other.flag == b.flag ? 1u : 0u) << other.name;
    EXPECT_EQ(StoredFolder(), L"");
    Settings = TSettings{};
    RunMode([&](TfmCfg& d) {
      EXPECT_TRUE(Checked(d.*b.box));
      // Unchecks the box and closes, so the stored 1 below must come from the previous run.
      Click(d.*b.box);
      Click(d.buCancel);
    });
    EXPECT_EQ(Stored(b.name), 1u) << "Close stores nothing";
  }
}

// The other monitors' list: its items in order, each choice written at once, OK storing it
// after the folder, the next run opening on it; Close stores nothing. A stored value out of
// range opens on the default.
void Choose(TComboBox& list, int item) {
  // CB_SETCURSEL moves the choice silently. The parent hears of a user's choice through
  // CBN_SELCHANGE, so that notification is sent separately; without it the setting would not
  // change.
  SendMessageW(list.Handle(), CB_SETCURSEL, static_cast<WPARAM>(item), 0);
  SendMessageW(GetParent(list.Handle()), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list.Handle()), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list.Handle()));
}

std::wstring Item(TComboBox& list, int item) {
  // CB_GETLBTEXT takes no buffer size, so the items read here must stay below 64 characters.
  // Folder paths go through Lines, which asks for the length first.
  wchar_t text[64] = {};
  SendMessageW(list.Handle(), CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
  return text;
}

TEST_F(PicturesGroup, OtherMonitorsListWritesAtOnceOkStoresAndTheNextRunShowsIt) {
  PutAll(TSettings{});
  RunMode([](TfmCfg& d) {
    ASSERT_EQ(SendMessageW(d.cbOtherMonitors.Handle(), CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(Item(d.cbOtherMonitors, 0), L"Their own pictures");
    EXPECT_EQ(Item(d.cbOtherMonitors, 1), L"The same picture");
    EXPECT_EQ(Item(d.cbOtherMonitors, 2), L"Black");
    EXPECT_EQ(d.cbOtherMonitors.ItemIndex(), 0);
    // The position in the list is not the stored number. Items 0, 1 and 2 stand for omOwnShow,
    // omSamePicture and omBlack, of which the first two are stored as 1 and 2. The order of the
    // choices makes each one a change and ends on item 1.
    const struct {
      int item;
      int32_t setting;
    } choices[] = {{2, omBlack}, {0, omOwnShow}, {1, omSamePicture}};
    for (const auto& c : choices) {
      Choose(d.cbOtherMonitors, c.item);
      EXPECT_EQ(Settings.OtherMonitors, c.setting) << "item " << c.item;
    }
    Click(d.buOk);
  });
  EXPECT_EQ(Stored("OtherMonitors"), 2u);
  Settings = TSettings{};
  RunMode([](TfmCfg& d) {
    EXPECT_EQ(d.cbOtherMonitors.ItemIndex(), 1);
    EXPECT_EQ(SendMessageW(d.cbOtherMonitors.Handle(), CB_GETCURSEL, 0, 0), 1);
    Choose(d.cbOtherMonitors, 2);
    Click(d.buCancel);
  });
  EXPECT_EQ(Stored("OtherMonitors"), 2u) << "Close stores nothing";

  // Replaces just this one value, so the rest of the record still loads. 3 lies above the range
  // and opens as omOwnShow, the default and not the nearest valid value; OK then stores that as 1.
  PutDWord("OtherMonitors", 3);
  Settings = TSettings{};
  RunMode([](TfmCfg& d) {
    EXPECT_EQ(d.cbOtherMonitors.ItemIndex(), 0);
    EXPECT_EQ(Settings.OtherMonitors, omOwnShow);
    Click(d.buOk);
  });
  EXPECT_EQ(Stored("OtherMonitors"), 1u);
}

// Alt+F4 on the list asks the dialog to close, as on every other control; Alt+Down stays the
// list's own.
TEST_F(PicturesGroup, AltF4OnTheOtherMonitorsListClosesTheDialog) {
  RunMode([](TfmCfg& d) {
    d.cbOtherMonitors.SetFocus();
    const auto closeAsked = [&] {
      // Looks for the close command in the dialog's queue without removing it. A true answer
      // therefore leaves the message in place, and the loop acts on it after the script.
      MSG msg;
      return PeekMessageW(&msg, d.Handle(), WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE) && msg.wParam == SC_CLOSE;
    };
    // Bit 29 says that Alt is held, and the low part is a repeat count of 1.
    constexpr LPARAM kAltDown = 0x20000001;
    SendMessageW(d.cbOtherMonitors.Handle(), WM_SYSKEYDOWN, VK_DOWN, kAltDown);
    EXPECT_FALSE(closeAsked());
    // Closes the list that Alt+Down has opened, so F4 meets it in its closed state.
    SendMessageW(d.cbOtherMonitors.Handle(), WM_SYSKEYDOWN, VK_UP, kAltDown);
    SendMessageW(d.cbOtherMonitors.Handle(), WM_SYSKEYDOWN, VK_F4, kAltDown);
    EXPECT_TRUE(closeAsked());
  });
  EXPECT_FALSE(KeyExists());
}

// --- Choosing the folder without one ----------------------------------------------------------

struct FolderChoice {
  const char* name;
  bool byArrowKey;      // Down from "Built-in photographs", or a click
  bool picturesExists;  // the user has a Pictures folder
};

// --- The library's folders -------------------------------------------------------------------

std::optional<std::wstring> StoredText(const wchar_t* name) {
  wchar_t text[1024] = {};
  DWORD type = 0, size = sizeof text;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\CorvelleScrSaver", name, RRF_RT_ANY, &type, text, &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  return std::wstring(text);
}

// Adds one text to the key, creating it when needed. The size counts the terminating zero, as
// REG_SZ asks.
void PutText(const wchar_t* name, const std::wstring& text) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\CorvelleScrSaver", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// The list's lines as its window shows them.
std::vector<std::wstring> Lines(TComboBox& list) {
  std::vector<std::wstring> lines;
  const auto count = SendMessageW(list.Handle(), CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // The reported length leaves out the terminating zero, which the next message writes as well.
    // A std::wstring keeps room for it after its last character, so the line fits exactly.
    std::wstring line(static_cast<size_t>(SendMessageW(list.Handle(), CB_GETLBTEXTLEN, i, 0)), L'\0');
    SendMessageW(list.Handle(), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(line.data()));
    lines.push_back(line);
  }
  return lines;
}

int Chosen(TComboBox& list) {
  // Gives -1 when no line is chosen, as in an empty list.
  return static_cast<int>(SendMessageW(list.Handle(), CB_GETCURSEL, 0, 0));
}

// One path on a drive and one on a network share, so both forms pass through the list and the
// registry.
const std::wstring kFirst = L"D:\\Bilder \u00e4", kSecond = L"\\\\nas\\fotos\\Kamera";

// A stored library of two folders opens listed in order; Add appends the picked folder (once),
// Remove takes the chosen one out, the next folder moving into the field when the first goes;
// each writes the setting at once and OK stores the list as PictureFolder, PictureFolder2, ...
TEST_F(PicturesGroup, TheFolderListShowsTheLibraryAndAddAndRemoveWriteItAtOnce) {
  PutAll(TSettings{});
  PutText(L"PictureFolder", kFirst);
  PutText(L"PictureFolder2", kSecond);
  PutText(L"PictureFolder3", L"");  // an empty value is no folder
  RunMode([](TfmCfg& d) {
    EXPECT_EQ(Lines(d.cbFolders), (std::vector<std::wstring>{kFirst, kSecond}));
    EXPECT_EQ(Chosen(d.cbFolders), 0);
    EXPECT_TRUE(IsWindowEnabled(d.buRemoveFolder.Handle()));
    // Moves the choice off the first line, so the check of the picker's start can tell the chosen
    // folder from the one in the field.
    Choose(d.cbFolders, 1);
    Click(d.buAddFolder);
    EXPECT_EQ(Picker::owner, d.Handle());
    EXPECT_EQ(Picker::start, kSecond) << "the picker opens at the chosen folder";
    EXPECT_EQ(Lines(d.cbFolders), (std::vector<std::wstring>{kFirst, kSecond, kChosen}));
    EXPECT_EQ(Chosen(d.cbFolders), 2);
    // The library is split in two: PictureFolder holds the first folder and MorePictureFolders the
    // others in order. The list shows both parts as one.
    EXPECT_EQ(Settings.MorePictureFolders, (std::vector<std::wstring>{kSecond, kChosen}));
    // A folder listed already is only chosen.
    Picker::answer = kFirst;
    Click(d.buAddFolder);
    EXPECT_EQ(Lines(d.cbFolders).size(), 3u);
    EXPECT_EQ(Chosen(d.cbFolders), 0);
    // The first goes: the second takes the field and PictureFolder.
    Click(d.buRemoveFolder);
    EXPECT_EQ(WideText(d.edFolder), kSecond);
    EXPECT_EQ(Settings.PictureFolder, kSecond);
    EXPECT_EQ(Settings.MorePictureFolders, (std::vector<std::wstring>{kChosen}));
    EXPECT_EQ(Lines(d.cbFolders), (std::vector<std::wstring>{kSecond, kChosen}));
    EXPECT_EQ(Chosen(d.cbFolders), 0);
    Click(d.buOk);
  });
  EXPECT_EQ(StoredText(L"PictureFolder"), kSecond);
  EXPECT_EQ(StoredText(L"PictureFolder2"), kChosen);
  EXPECT_EQ(StoredText(L"PictureFolder3"), std::nullopt) << "a shorter list removes the values beyond it";
}

// With the built-in pictures and no folder, Add chooses the folders with the picked one in
// the field; Browse... changes the first line with the field; removing the last folder leaves
// the list empty, Remove disabled and the built-in pictures what is stored.
TEST_F(PicturesGroup, AddingToAnEmptyListChoosesTheFoldersAndRemovingTheLastLeavesNone) {
  RunMode([](TfmCfg& d) {
    EXPECT_TRUE(Lines(d.cbFolders).empty());
    EXPECT_FALSE(IsWindowEnabled(d.buRemoveFolder.Handle()));
    Click(d.buAddFolder);
    EXPECT_EQ(Picker::start, L"");
    // Adding a folder switches the choice from the built-in photographs, just as Browse does.
    EXPECT_TRUE(Checked(d.rbFolder));
    EXPECT_EQ(WideText(d.edFolder), kChosen);
    EXPECT_EQ(Settings.PictureFolder, kChosen);
    EXPECT_TRUE(Settings.MorePictureFolders.empty());
    EXPECT_EQ(Lines(d.cbFolders), std::vector<std::wstring>{kChosen});
    EXPECT_TRUE(IsWindowEnabled(d.buRemoveFolder.Handle()));
    Picker::answer = kSecond;
    Click(d.buBrowse);
    EXPECT_EQ(Lines(d.cbFolders), std::vector<std::wstring>{kSecond});
    Click(d.buRemoveFolder);
    EXPECT_TRUE(Lines(d.cbFolders).empty());
    EXPECT_EQ(Chosen(d.cbFolders), -1);
    EXPECT_FALSE(IsWindowEnabled(d.buRemoveFolder.Handle()));
    // The folder choice is still checked, so the field explains that none is chosen. That sentence
    // is display only: Settings holds an empty text, which means the built-in photographs.
    EXPECT_EQ(WideText(d.edFolder), kNoFolderChosen);
    EXPECT_EQ(Settings.PictureFolder, L"");
    // A cancelled picker adds nothing.
    Picker::cancel = true;
    Click(d.buAddFolder);
    EXPECT_TRUE(Lines(d.cbFolders).empty());
    Click(d.buOk);
  });
  EXPECT_EQ(StoredFolder(), L"");
  EXPECT_EQ(StoredText(L"PictureFolder2"), std::nullopt);
}

TEST_F(PicturesGroup, CloseStoresNoChangeOfTheFolderList) {
  PutAll(TSettings{});
  PutText(L"PictureFolder", kFirst);
  RunMode([](TfmCfg& d) {
    Click(d.buAddFolder);
    // Add has chosen its new line, so the first one is chosen again before Remove. The list then
    // shrinks from two folders to the picked one, and Close drops both changes.
    Choose(d.cbFolders, 0);
    Click(d.buRemoveFolder);
    EXPECT_EQ(Settings.PictureFolder, kChosen);
    Click(d.buCancel);
  });
  EXPECT_EQ(StoredText(L"PictureFolder"), kFirst);
  EXPECT_EQ(StoredText(L"PictureFolder2"), std::nullopt);
}

class PicturesGroupChoice : public PicturesGroup, public testing::WithParamInterface<FolderChoice> {};

// With no folder chosen yet, choosing "Photographs in this folder:" proposes the user's own
// Pictures folder; without one the field says that no folder is chosen, and OK keeps the
// built-in photographs.
TEST_P(PicturesGroupChoice, ProposesThePicturesFolderOrSaysThatNoneIsChosen) {
  const FolderChoice c = GetParam();
  PicturesFolder::exists = c.picturesExists;
  const std::wstring expected = c.picturesExists ? kPictures : L"";
  RunMode([&](TfmCfg& d) {
    // Opening must not look up the folder; the lookup belongs to the moment when the folder choice
    // is made.
    EXPECT_EQ(PicturesFolder::calls, 0) << "opening asks for no folder";
    if (c.byArrowKey) {
      d.rbBuiltIn.SetFocus();
      Key(d.rbBuiltIn, VK_DOWN);
    } else {
      Click(d.rbFolder);
    }
    EXPECT_TRUE(Checked(d.rbFolder));
    // The control's own text and its window's text differ when there is no folder: the first is
    // empty, the second shows the hint. Code that needs the path has to use the first.
    EXPECT_EQ(d.edFolder.Text(), expected);
    EXPECT_EQ(WideText(d.edFolder), c.picturesExists ? kPictures : std::wstring(kNoFolderChosen));
    EXPECT_EQ(Settings.PictureFolder, expected);
    // Back to the built-in photographs: the field is as it was on opening, or keeps the folder.
    Click(d.rbBuiltIn);
    // The hint disappears with the folder choice, so without a Pictures folder the field is empty
    // again, while a proposed path remains.
    EXPECT_EQ(WideText(d.edFolder), expected);
    EXPECT_EQ(Settings.PictureFolder, L"");
    Click(d.rbFolder);
    // With a folder found, the second click finds the field filled and asks no more: one call.
    // Without one the field is still empty, so it asks again: two calls.
    EXPECT_EQ(PicturesFolder::calls, c.picturesExists ? 1 : 2) << "a folder once filled in stays";
    Click(d.buOk);
  });
  EXPECT_EQ(StoredFolder(), expected);
  EXPECT_TRUE(StoredSettings().has_value());
  // The next run opens on what was stored.
  RunMode([&](TfmCfg& d) { EXPECT_EQ(Checked(d.rbFolder), c.picturesExists); });
}

INSTANTIATE_TEST_SUITE_P(Ways, PicturesGroupChoice,
                         testing::Values(FolderChoice{"ClickWithPictures", false, true},
                                         FolderChoice{"ArrowKeyWithPictures", true, true},
                                         FolderChoice{"ClickWithoutPictures", false, false},
                                         FolderChoice{"ArrowKeyWithoutPictures", true, false}),
                         [](const testing::TestParamInfo<FolderChoice>& info) { return std::string(info.param.name); });

TEST_F(PicturesGroup, BrowseStartsAtTheProposedPicturesFolderAndChangesIt) {
  RunMode([](TfmCfg& d) {
    Click(d.rbFolder);
    // The proposed path is already in the field, so the picker begins there and its answer
    // replaces the proposal.
    Click(d.buBrowse);
    EXPECT_EQ(Picker::start, kPictures);
    EXPECT_EQ(WideText(d.edFolder), kChosen);
    EXPECT_EQ(Settings.PictureFolder, kChosen);
    Click(d.buOk);
  });
  EXPECT_EQ(StoredFolder(), kChosen);
}

TEST_F(PicturesGroup, WithoutAPicturesFolderBrowseStillChoosesOne) {
  PicturesFolder::exists = false;
  RunMode([](TfmCfg& d) {
    Click(d.rbFolder);
    ASSERT_EQ(WideText(d.edFolder), kNoFolderChosen);
    Click(d.buBrowse);
    // The hint in the field must not reach the picker as a path, so an empty start is expected.
    EXPECT_EQ(Picker::start, L"") << "the picker opens where the system puts it";
    EXPECT_EQ(WideText(d.edFolder), kChosen);
    EXPECT_EQ(Settings.PictureFolder, kChosen);
  });
}

// The real lookup, in the test prefix: the user's Pictures folder, an existing directory.
TEST(UsersPicturesFolder, IsAnExistingFolderOfTheUsersOwn) {
  std::wstring path;
  ASSERT_TRUE(UsersPicturesFolder(path));
  const DWORD attributes = GetFileAttributesW(path.c_str());
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  wchar_t* profile = nullptr;
  ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &profile)));
  // The shell allocates the path, so it is copied before CoTaskMemFree releases it.
  const std::wstring home = profile;
  CoTaskMemFree(profile);
  EXPECT_EQ(path.rfind(home, 0), 0u) << "inside the user's profile: " << Narrow(path);
}

// --- A long path in the field --------------------------------------------------------------------

// The whole of a field's text, however long.
std::wstring WholeText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  // The length asked for beforehand may be larger than the text, so the string is cut to the
  // number of characters really copied. The extra place is for the terminating zero.
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The width of a text in the field's font, and the width of the field's text area.
int TextWidth(HWND field, const std::wstring& text) {
  const HDC dc = GetDC(field);
  // Measures with the font that the field draws with; the context's default font would give other
  // widths. The former font is put back before the context is released.
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(field, dc);
  return size.cx;
}
int TextAreaWidth(HWND field) {
  // The rectangle in which the edit control lays out its text, which leaves out borders and
  // margins. The client width would be too generous for judging whether a path fits.
  RECT r{};
  SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  return r.right - r.left;
}

// The tool tip's text for the field (the control hands back at most 1023 characters of it).
std::wstring TooltipText(TEdit& field) {
  std::vector<wchar_t> text(1024, L'\0');
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // The parent's handle and the field's handle together name the tool; both must be the ones it
  // was registered with, or no text comes back.
  tool.hwnd = GetParent(field.Handle());
  tool.uId = reinterpret_cast<UINT_PTR>(field.Handle());
  tool.lpszText = text.data();
  SendMessageW(field.TooltipHandle(), TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
  return text.data();
}

// The last folder's name: what tells folders apart.
std::wstring LastName(const std::wstring& path) {
  // Without a backslash the search gives npos, and npos + 1 is 0, so the whole text is returned.
  // "D:\Fotos\2024" gives "2024".
  return path.substr(path.find_last_of(L'\\') + 1);
}

struct PathCase {
  const char* name;
  std::wstring path;
  bool fits;  // shown whole
};

TEST_F(PicturesGroup, ALongPathIsShownWithItsMiddleElidedAndTheWholePathAsItsToolTip) {
  std::wstring deep = L"\\\\?\\D:";
  while (deep.size() < kMaxPictureFolderLength - 20) deep += L"\\Ordner " + std::to_wstring(deep.size());
  // The loop's last step starts more than 20 below the limit and adds 8 characters and the digits
  // of the length, 13 together for five digits. With these 7 the path still ends just under
  // kMaxPictureFolderLength.
  deep += L"\\Sommer";
  const PathCase cases[] = {
      {"short", L"D:\\Fotos\\2024", true},
      {"long", L"C:\\Users\\Zo\u00eb\\Pictures\\Holidays\\Family and friends\\2024\\Summer", false},
      {"long last name", L"C:\\Users\\Zo\u00eb\\Pictures\\A folder whose own name is longer than the field", false},
      {"the longest a value may be", deep, false},
      {"short again", L"D:\\Fotos", true},
  };
  RunMode([&](TfmCfg& d) {
    const HWND field = d.edFolder.Handle();
    ASSERT_NE(d.edFolder.TooltipHandle(), nullptr);
    EXPECT_EQ(TooltipText(d.edFolder), L"") << "no tip without a path";
    for (const PathCase& c : cases) {
      SCOPED_TRACE(c.name);
      Picker::answer = c.path;
      Click(d.buBrowse);
      // Shortening affects the window's text alone. The control and the setting keep the full
      // path, otherwise a folder with dots in its name would be stored.
      EXPECT_EQ(d.edFolder.Text(), c.path);
      EXPECT_EQ(Settings.PictureFolder, c.path);
      const std::wstring shown = WholeText(field);
      EXPECT_LE(TextWidth(field, shown), TextAreaWidth(field)) << "the whole of what is shown is in view";
      if (c.fits) {
        EXPECT_EQ(shown, c.path);
      } else {
        EXPECT_NE(shown.find(L"..."), std::wstring::npos);
        EXPECT_LT(shown.size(), c.path.size());
        // The last folder's name stays whole after the beginning, or, when even it is too
        // long for the field, it begins what is shown.
        const std::wstring last = LastName(c.path);
        // The width decides between the two forms, measured in the real font, so the test holds
        // for another font or field width. The folder name counts together with the dots and
        // backslash in front of it.
        if (TextWidth(field, L"...\\" + last) <= TextAreaWidth(field)) {
          EXPECT_EQ(shown.substr(0, 3), c.path.substr(0, 3));
          EXPECT_EQ(shown.substr(shown.size() - last.size() - 1), L"\\" + last) << "the last folder's name";
        } else {
          // Four characters of "...\" and the first six of the name make ten. For the folder whose
          // name is too long this is "...\A fold".
          EXPECT_EQ(shown.substr(0, 10), L"...\\" + last.substr(0, 6));
        }
      }
      EXPECT_EQ(TooltipText(d.edFolder), c.path.substr(0, 1023)) << "the tip follows the path";
    }
  });
}

TEST_F(PicturesGroup, TheFocusedFieldShowsTheWholePathForCopying) {
  const std::wstring path = L"C:\\Users\\Zo\u00eb\\Pictures\\Holidays\\Family and friends\\2024\\Summer";
  Picker::answer = path;
  RunMode([&](TfmCfg& d) {
    Click(d.buBrowse);
    const HWND field = d.edFolder.Handle();
    const std::wstring elided = WholeText(field);
    // The path has to be too long for the field, or the change on taking the focus could not be
    // seen.
    ASSERT_NE(elided, path);
    d.edFolder.SetFocus();
    EXPECT_EQ(WholeText(field), path);
    // The range from 0 to -1 selects the whole text. Its length in characters must equal the
    // path's, which shows that the part out of view is there to copy.
    SendMessageW(field, EM_SETSEL, 0, -1);
    DWORD from = 0, to = 0;
    SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(to - from, path.size()) << "all of it can be selected";
    // Leaving the field brings back exactly the shortened text from before.
    d.buBrowse.SetFocus();
    EXPECT_EQ(WholeText(field), elided);
  });
}

class ConfigDialogCommandLine : public ConfigDialog, public testing::WithParamInterface<const char*> {};

TEST_P(ConfigDialogCommandLine, OpensTheDialogOwnedByNoWindow) {
  // RunMode skips its script without complaint when no dialog appears. This flag is what makes the
  // test fail then, since the checks inside would never run.
  bool opened = false;
  RunMode(
      [&opened](TfmCfg& d) {
        opened = true;
        EXPECT_EQ(GetWindow(d.Handle(), GW_OWNER), nullptr);
        EXPECT_EQ(GetParent(d.Handle()), nullptr);
      },
      GetParam());
  EXPECT_TRUE(opened);
}

// Both cases of the letter, a number after a colon, and no argument lead to the same dialog. The
// number gives it no owner either.
INSTANTIATE_TEST_SUITE_P(Forms, ConfigDialogCommandLine,
                         testing::Values("corvelle.scr /c", "corvelle.scr /C", "corvelle.scr /c:1234", "corvelle.scr"));

}  // namespace
}  // namespace corvelle
