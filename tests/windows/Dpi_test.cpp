// The dialog and the clock at the DPI that the system reports: 96 in the ordinary run, and
// 144 and 192 in runs of their own (LogPixels set in a prefix of their own, with
// CORVELLE_EXPECT_DPI saying which). Every figure of the layout is a 96-DPI one, scaled.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "base/ResourceStream.h"
#include "imaging/FastDIB.h"
#include "imaging/formats/JpegDecoder.h"
#include "shell/Settings.h"
#include "shell/ufmCfgpas.h"
#include "show/ufmMain.h"
#include "tests/windows/TestSupport.h"
#include "ui/Application.h"
#include "ui/Dpi.h"

namespace corvelle {
namespace {

// The DPI of the run, checked against what the session was started with.
int32_t SessionDpi() {
  const int32_t dpi = PrimaryMonitorDpi();
  if (const char* expected = std::getenv("CORVELLE_EXPECT_DPI")) {
    EXPECT_EQ(dpi, std::atoi(expected));
  }
  return dpi;
}

RECT RectIn(TWinControl& control, HWND parent) {
  RECT r;
  GetWindowRect(control.Handle(), &r);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

LONG FontHeight(HWND window) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font.lfHeight;
}

// A folder path far longer than the dialog's field at any scale, and its last folder.
constexpr wchar_t kLastFolder[] = L"\\Summer";
const std::wstring kLongFolder = std::wstring(L"C:\\Users\\Zo\u00eb\\Pictures\\Holidays\\Family and friends\\") +
                                 L"Grandparents' garden\\2024" + kLastFolder;

// The dialog's client area, a few of its controls (inside the form and inside group boxes,
// the Pictures group's too), its fonts and the spin edit's and track bar's own parts, all
// their 96-DPI figures scaled to `dpi`; and the folder's path (kLongFolder) elided to fit.
void ExpectLaidOutFor(TfmCfg& d, int32_t dpi) {
  EXPECT_EQ(d.Dpi(), dpi);
  RECT client;
  GetClientRect(d.Handle(), &client);
  EXPECT_EQ(client.right, ScaleForDpi(d.ClientWidth, dpi));
  EXPECT_EQ(client.bottom, ScaleForDpi(d.ClientHeight, dpi));
  EXPECT_EQ(d.ClientWidth, 513) << "the dialog's 96-DPI width";
  struct Placed {
    const char* name;
    TWinControl& control;
  };
  const Placed controls[] = {{"buOk", d.buOk},
                             {"Image1", d.Image1},
                             {"seDuration", d.seDuration},
                             {"tbSpeed", d.tbSpeed},
                             {"cbMouseMove", d.cbMouseMove},
                             {"edFolder", d.edFolder},
                             {"cbShowCaption", d.cbShowCaption},
                             {"buAddFolder", d.buAddFolder},
                             {"buRemoveFolder", d.buRemoveFolder}};
  for (const Placed& p : controls) {
    SCOPED_TRACE(p.name);
    const TWinControl& c = p.control;
    const RECT r = RectIn(p.control, c.Parent() ? c.Parent()->Handle() : d.Handle());
    EXPECT_EQ(r.left, ScaleForDpi(c.Left, dpi));
    EXPECT_EQ(r.top, ScaleForDpi(c.Top, dpi));
    EXPECT_EQ(r.right - r.left, ScaleForDpi(c.Width, dpi));
    EXPECT_EQ(r.bottom - r.top, ScaleForDpi(c.Height, dpi));
  }
  // The two drop-down lists: their Height holds the dropped list too, so only their place,
  // width and font are the scaled figures; the closed field stays inside its group.
  for (TComboBox* list : {&d.cbOtherMonitors, &d.cbFolders}) {
    SCOPED_TRACE(list == &d.cbFolders ? "cbFolders" : "cbOtherMonitors");
    const RECT r = RectIn(*list, d.gbPictures.Handle());
    EXPECT_EQ(r.left, ScaleForDpi(list->Left, dpi));
    EXPECT_EQ(r.top, ScaleForDpi(list->Top, dpi));
    EXPECT_EQ(r.right - r.left, ScaleForDpi(list->Width, dpi));
    EXPECT_EQ(FontHeight(list->Handle()), ScaleForDpi(-12, dpi));
    RECT group;
    GetClientRect(d.gbPictures.Handle(), &group);
    EXPECT_LT(r.bottom, group.bottom);
    EXPECT_GE(r.bottom - r.top, ScaleForDpi(16, dpi)) << "the field is taller than its text";
  }
  EXPECT_EQ(d.Image1.Width, 75);
  EXPECT_EQ(d.seDuration.Left, 145);
  EXPECT_EQ(FontHeight(d.buOk.Handle()), ScaleForDpi(-12, dpi));
  EXPECT_EQ(FontHeight(d.Label5.Handle()), ScaleForDpi(-12, dpi));
  EXPECT_EQ(FontHeight(d.cbShowEff.Handle()), ScaleForDpi(-12, dpi));
  EXPECT_EQ(SendMessageW(d.tbSpeed.Handle(), TBM_GETTHUMBLENGTH, 0, 0), ScaleForDpi(15, dpi));
  // The spin buttons fill the right end of the field's client area.
  const HWND buttons = d.seDuration.ButtonsHandle();
  ASSERT_NE(buttons, nullptr);
  RECT field, b;
  GetClientRect(d.seDuration.Handle(), &field);
  GetWindowRect(buttons, &b);
  MapWindowPoints(HWND_DESKTOP, d.seDuration.Handle(), reinterpret_cast<POINT*>(&b), 2);
  EXPECT_EQ(b.top, field.top);
  EXPECT_EQ(b.right - b.left, ScaleForDpi(15, dpi));
  EXPECT_EQ(b.right, field.right);
  EXPECT_EQ(b.bottom - b.top, field.bottom);
  // A long folder path is elided anew for the field's width and font at this DPI.
  const HWND path = d.edFolder.Handle();
  std::wstring shown(static_cast<size_t>(GetWindowTextLengthW(path)) + 1, L'\0');
  shown.resize(static_cast<size_t>(GetWindowTextW(path, shown.data(), static_cast<int>(shown.size()))));
  const HDC dc = GetDC(path);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(path, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(path, dc);
  RECT area{};
  SendMessageW(path, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
  EXPECT_LE(extent.cx, area.right - area.left);
  EXPECT_GT(extent.cx, (area.right - area.left) * 3 / 4) << "as much as fits";
  EXPECT_EQ(shown.substr(shown.size() - std::size(kLastFolder) + 1), kLastFolder);
}

class Dpi : public testing::Test {
 protected:
  void SetUp() override {
    Application.Initialize();
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\CorvelleScrSaver");
    Settings = TSettings{};
  }
  void TearDown() override {
    TakeQuitRequest();
    Settings = TSettings{};
  }
};

// The manifest that the program carries (and this test program with it) declares it aware
// of each monitor's DPI, so that Windows never stretches its windows: PerMonitorV2 first,
// per-monitor and system DPI for older versions. Wine treats every program as aware, so the
// declaration itself is what can be checked here.
TEST_F(Dpi, TheManifestDeclaresPerMonitorAwarenessWithFallbacks) {
  const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(found, nullptr);
  const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  const std::string manifest(data, SizeofResource(nullptr, found));
  auto element = [&](const std::string& name) {
    const auto open = manifest.find("<" + name + " ");
    const auto start = manifest.find('>', open);
    const auto end = manifest.find("</" + name + ">", start);
    return open == std::string::npos || end == std::string::npos ? std::string("(none)")
                                                                 : manifest.substr(start + 1, end - start - 1);
  };
  EXPECT_EQ(element("dpiAwareness"), "PerMonitorV2, PerMonitor");
  EXPECT_EQ(element("dpiAware"), "true/pm");
}

TEST_F(Dpi, TheDialogIsLaidOutForItsMonitor) {
  const int32_t dpi = SessionDpi();
  auto* d = TForm::New<TfmCfg>();
  d->Show();
  d->edFolder.SetText(kLongFolder);
  ExpectLaidOutFor(*d, dpi);
  TForm::Free(d);
}

void LoadDialogPicture(const char* name, TFastDIB& picture) {
  TResourceStream stream(name, kBinaryResourceType);
  TJpegFriend jpeg;
  jpeg.LoadFromStream(stream);
  picture.LoadFromBitmapHandle(jpeg.Bitmap());
}

// The sum of the channel differences between two 24-bit pictures of one size, or against
// `shown`, a 32-bit one.
int64_t Difference(const TFastDIB& picture, const TFastDIB& shown) {
  int64_t sum = 0;
  for (int32_t y = 0; y < shown.AbsHeight(); ++y)
    for (int32_t x = 0; x < shown.Width(); ++x) {
      const uint8_t* a = picture.Row(y) + x * 3;
      const uint8_t* b = shown.Row(y) + x * (shown.Bpp() / 8);
      for (int c = 0; c < 3; ++c) sum += std::abs(int{a[c]} - int{b[c]});
    }
  return sum;
}

// At 96 DPI the 75 x 75 picture 1 to 1; above it, the copy at twice the size: 1 to 1 at
// 192 DPI, smoothly reduced at 144 (not the small picture enlarged, which is soft).
TEST_F(Dpi, ThePictureIsDrawnAtItsScaledSizeFromTheCopyWithTheDetail) {
  const int32_t dpi = SessionDpi();
  TFastDIB small, large;
  LoadDialogPicture("DIALOGPICTURE", small);
  LoadDialogPicture("DIALOGPICTURE2X", large);
  ASSERT_EQ(small.Width(), 75);
  ASSERT_EQ(large.Width(), 150);
  auto* d = TForm::New<TfmCfg>();
  d->Show();
  UpdateWindow(d->Handle());
  const int32_t size = ScaleForDpi(75, dpi);
  TFastDIB shown;
  shown.Allocate(size, size, 32);
  HDC dc = GetDC(d->Image1.Handle());
  BitBlt(static_cast<HDC>(shown.DC()), 0, 0, size, size, dc, 0, 0, SRCCOPY);
  ReleaseDC(d->Image1.Handle(), dc);
  TForm::Free(d);

  if (dpi == kDefaultDpi) {
    EXPECT_EQ(Difference(small, shown), 0) << "one to one at 96 DPI";
    return;
  }
  if (size == large.Width()) {
    EXPECT_EQ(Difference(large, shown), 0) << "the large copy one to one";
    return;
  }
  // Against three scalings to the size shown: the large copy smoothly and by repeating the
  // nearest pixel, and the small picture smoothly.
  TFastDIB fromLarge, fromSmall, nearest;
  fromLarge.Allocate(size, size, 24);
  large.StretchBilinear(fromLarge);
  fromSmall.Allocate(size, size, 24);
  small.StretchBilinear(fromSmall);
  nearest.Allocate(size, size, 24);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x)
      std::memcpy(nearest.Row(y) + x * 3, large.Row(y * 150 / size) + (x * 150 / size) * 3, 3);
  const int64_t samples = int64_t{size} * size * 3;
  EXPECT_LT(Difference(fromLarge, shown) / samples, 8) << "mean difference per channel from a smooth reduction";
  EXPECT_LT(Difference(fromLarge, shown), Difference(nearest, shown)) << "smooth, not pixels dropped";
  EXPECT_LT(Difference(fromLarge, shown), Difference(fromSmall, shown)) << "from the large copy";
}

TEST_F(Dpi, MovingTheDialogToAMonitorOfAnotherScalingLaysItOutAgain) {
  const int32_t from = SessionDpi();
  auto* d = TForm::New<TfmCfg>();
  d->Show();
  d->edFolder.SetText(kLongFolder);
  // To another scaling the session's screen holds the dialog at (the plain session's 1024 x
  // 768 holds it at 125 %, not at 150 %), and back.
  const int32_t other = from == 144 ? 192 : from == 192 ? 144 : 120;
  for (const int32_t to : {other, from}) {
    SCOPED_TRACE(to);
    // The rectangle Windows suggests: the client area scaled, in the same frame.
    RECT window, client;
    GetWindowRect(d->Handle(), &window);
    GetClientRect(d->Handle(), &client);
    const int frameW = (window.right - window.left) - client.right;
    const int frameH = (window.bottom - window.top) - client.bottom;
    RECT suggested{window.left + 7, window.top + 3, 0, 0};
    suggested.right = suggested.left + ScaleForDpi(d->ClientWidth, to) + frameW;
    suggested.bottom = suggested.top + ScaleForDpi(d->ClientHeight, to) + frameH;
    EXPECT_EQ(SendMessageW(d->Handle(), WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested)), 0);
    GetWindowRect(d->Handle(), &window);
    EXPECT_EQ(window.left, suggested.left);
    EXPECT_EQ(window.top, suggested.top);
    EXPECT_EQ(window.right, suggested.right);
    EXPECT_EQ(window.bottom, suggested.bottom);
    ExpectLaidOutFor(*d, to);
  }
  TForm::Free(d);
}

struct ClockCase {
  const char* name;
  const char* text;
  bool wider;  // than the clock's box
};

class DpiClock : public Dpi, public testing::WithParamInterface<ClockCase> {
 protected:
  void TearDown() override {
    ClockTextSource = ClockText;
    Dpi::TearDown();
  }
  static inline const char* text_ = nullptr;
};

// The clock over black: its pixels lie at the bottom right, in the scaled box for a text that
// fits it, and ending at the right edge for a wider one; its font is the scaled height.
TEST_P(DpiClock, IsScaledForThePrimaryMonitor) {
  const int32_t dpi = SessionDpi();
  text_ = GetParam().text;
  ClockTextSource = [] { return std::string(text_); };
  auto* form = TForm::New<TfmSlideShow>();
  Settings = TSettings{};
  form->Handle();
  int32_t w = 800, h = 600;
  bool resize = true;
  form->FormCanResize(form, w, h, resize);
  EXPECT_EQ(form->ShowDpi, dpi);
  LOGFONTW font{};
  ASSERT_TRUE(GetObjectW(GetCurrentObject(static_cast<HDC>(form->ScreenFrame.DC()), OBJ_FONT), sizeof font, &font));
  EXPECT_EQ(font.lfHeight, ScaleForDpi(35, dpi));

  std::memset(form->EffectFrame.Bits(), 0, form->EffectFrame.SizeBytes());
  form->PresentFrame();
  const int32_t textWidth = form->ScreenFrame.TextWidth(text_);
  const int32_t box = ScaleForDpi(150, dpi);
  // A wider text ends as far from the edge as a 24-hour one ends in the box.
  const int32_t margin = box - form->ScreenFrame.TextWidth("00:00:00");
  const int32_t left = textWidth > box ? w - textWidth - margin : w - box, top = h - ScaleForDpi(35, dpi);
  int32_t minX = w, maxX = -1, maxY = -1, outside = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = form->ScreenFrame.Row(h - 1 - y) + x * 4;
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
      if (x < left || y < top) ++outside;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
    }
  EXPECT_EQ(outside, 0);
  EXPECT_LE(minX, left + ScaleForDpi(6, dpi)) << "the text starts at its place";
  EXPECT_GE(maxY, top + ScaleForDpi(35, dpi) / 2) << "the glyphs fill the cell's height";
  ASSERT_EQ(textWidth > box, GetParam().wider) << textWidth << " against " << box;
  if (GetParam().wider) {
    EXPECT_GE(maxX, w - margin - ScaleForDpi(6, dpi)) << "a wide text ends with the 24-hour text's margin";
    EXPECT_LT(maxX, w - margin) << "a wide text ends with the 24-hour text's margin";
  }
  TForm::Free(form);
  TakeQuitRequest();
}

// "1:23" fits the box at every scale; the 12-hour text does not (it is wider than 150 pixels
// at 96 DPI, and the box grows with the font).
INSTANTIATE_TEST_SUITE_P(Texts, DpiClock,
                         testing::Values(ClockCase{"Fits", "1:23", false}, ClockCase{"Wide", "10:58:08 PM", true}),
                         [](const testing::TestParamInfo<ClockCase>& info) { return info.param.name; });

}  // namespace
}  // namespace corvelle
