// The preview in one process: a host window of the test and RunPreview on it. (A child
// window made by another process never shows its pixels under Wine, so what the preview
// paints is checked here and its life across processes end to end.)
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/ResourceStream.h"
#include "imaging/FastDIB.h"
#include "imaging/formats/JpegDecoder.h"
#include "shell/Entry.h"
#include "shell/uUtils.h"

namespace corvelle {
namespace {

constexpr wchar_t kHostClass[] = L"CorvellePreviewTestHost";

HWND MakeHost(int width, int height) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = kHostClass;
  RegisterClassW(&wc);
  return CreateWindowExW(0, kHostClass, L"preview host", WS_POPUP | WS_VISIBLE, 100, 100, width, height, nullptr,
                         nullptr, wc.hInstance, nullptr);
}

HWND FindPreview(HWND host) {
  return FindWindowExW(host, nullptr, L"PreviewScrsaverClass", L"PreviewScrsaver");
}

// The client area of a window as 0x00RRGGBB pixels, rows from the top.
std::vector<uint32_t> Capture(HWND window, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  HDC dc = GetDC(window);
  BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  ReleaseDC(window, dc);
  GdiFlush();
  const auto* p = static_cast<const uint32_t*>(bits);
  std::vector<uint32_t> out(p, p + static_cast<size_t>(width) * height);
  for (uint32_t& v : out) v &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  return out;
}

// The preview picture stretched by the portable core to the size given, top-left part of it.
std::vector<uint32_t> Expected(int stretchedWidth, int stretchedHeight, int width, int height) {
  TFastDIB picture;
  {
    TResourceStream stream("PREVIEW", kBinaryResourceType);
    TJpegFriend jpeg;
    jpeg.LoadFromStream(stream);
    picture.LoadFromBitmapHandle(jpeg.Bitmap());
  }
  TFastDIB stretched;
  stretched.Allocate(stretchedWidth, stretchedHeight, 24);
  picture.StretchBilinear(stretched);
  std::vector<uint32_t> out;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = stretched.Row(stretchedHeight - 1 - y);  // bottom-up storage
    for (int x = 0; x < width; ++x) out.push_back(row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16);
  }
  return out;
}

int CountDifferent(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Runs the preview on a host window of the size given; once it shows, the check runs inside
// its loop with the host and the child, and then the host is destroyed, as its owner would.
void RunPreviewOn(int width, int height, std::function<void(HWND host, HWND child)> check) {
  static std::function<void(HWND, HWND)>* current = nullptr;
  static HWND host = nullptr;
  current = &check;
  host = MakeHost(width, height);
  ASSERT_TRUE(host);
  SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    const HWND child = FindPreview(host);
    EXPECT_TRUE(child) << "no preview window in the host";
    if (child) {
      UpdateWindow(child);
      (*current)(host, child);
    }
    DestroyWindow(host);
  });
  RunPreview(host);
  EXPECT_FALSE(IsWindow(host));
  EXPECT_EQ(PreviewBuffer, nullptr) << "the buffer lives while the preview runs";
  EXPECT_EQ(PreviewWindow, nullptr);
  // The quit request of the destroyed window was the loop's to take.
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  current = nullptr;
}

struct HostSize {
  int width, height;
};

class Preview : public testing::TestWithParam<HostSize> {};

TEST_P(Preview, ChildOfTheDesignedClassCoversTheHost) {
  const HostSize size = GetParam();
  RunPreviewOn(size.width, size.height, [](HWND host, HWND child) {
    EXPECT_EQ(child, PreviewWindow);
    EXPECT_EQ(GetParent(child), host);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)), DWORD{WS_CHILD | WS_VISIBLE | WS_BORDER});
    EXPECT_EQ(GetWindowLongW(child, GWL_EXSTYLE), 0);
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 0);
    EXPECT_EQ(GetClassLongPtrW(child, GCL_STYLE), ULONG_PTR{CS_PARENTDC});
    EXPECT_EQ(GetClassLongPtrW(child, GCLP_HBRBACKGROUND), 0u);
    EXPECT_EQ(GetClassLongPtrW(child, GCLP_HCURSOR), 0u);
    EXPECT_EQ(GetClassLongPtrW(child, GCLP_HICON), 0u);
    EXPECT_EQ(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(child, GWLP_HINSTANCE)), GetModuleHandleW(nullptr));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(child, GWLP_WNDPROC)), &PreviewWndProc);

    RECT hostRect, childRect;
    GetWindowRect(host, &hostRect);
    GetWindowRect(child, &childRect);
    EXPECT_TRUE(EqualRect(&hostRect, &childRect)) << "the host's outer size at 0, 0";
    RECT client;
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, hostRect.right - hostRect.left - 2);
    EXPECT_EQ(client.bottom, hostRect.bottom - hostRect.top - 2);

    ASSERT_TRUE(PreviewBuffer);
    EXPECT_EQ(PreviewBuffer->Width(), hostRect.right - hostRect.left + 1);
    EXPECT_EQ(PreviewBuffer->Height(), hostRect.bottom - hostRect.top + 1);
    EXPECT_EQ(PreviewBuffer->Bpp(), 24);
  });
}

TEST_P(Preview, ShowsThePictureStretchedToOnePixelMoreThanTheHostFromItsTopLeft) {
  const HostSize size = GetParam();
  const int w = size.width - 2, h = size.height - 2;
  const std::vector<uint32_t> expected = Expected(size.width + 1, size.height + 1, w, h);
  RunPreviewOn(size.width, size.height, [&](HWND, HWND child) {
    EXPECT_EQ(CountDifferent(Capture(child, w, h), expected), 0) << "pixels differ";
  });
}

INSTANTIATE_TEST_SUITE_P(Hosts, Preview, testing::Values(HostSize{152, 112}, HostSize{200, 150}, HostSize{5, 4}),
                         [](const testing::TestParamInfo<HostSize>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(PreviewPainting, CoveringAndUncoveringRepaintsTheSamePicture) {
  const std::vector<uint32_t> expected = Expected(153, 113, 150, 110);
  RunPreviewOn(152, 112, [&](HWND host, HWND child) {
    RECT r;
    GetWindowRect(host, &r);
    HWND cover = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, r.left - 10, r.top - 10, 200,
                                 160, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(cover);
    UpdateWindow(cover);
    Pump();
    DestroyWindow(cover);
    Pump();
    UpdateWindow(child);
    EXPECT_EQ(CountDifferent(Capture(child, 150, 110), expected), 0) << "after uncovering";

    // Whatever was on the window, a repaint request draws the picture again, all of it.
    HDC dc = GetDC(child);
    RECT all{0, 0, 150, 110};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(child, dc);
    ASSERT_NE(CountDifferent(Capture(child, 150, 110), expected), 0);
    InvalidateRect(child, nullptr, TRUE);
    UpdateWindow(child);
    EXPECT_EQ(CountDifferent(Capture(child, 150, 110), expected), 0) << "after a repaint request";
  });
}

TEST(PreviewWithoutHost, AHandleThatNamesNoWindowReturnsAtOnceWithoutAWindow) {
  RunPreview(reinterpret_cast<HWND>(static_cast<LONG_PTR>(5678)));
  EXPECT_EQ(PreviewBuffer, nullptr);
  EXPECT_EQ(FindWindowW(L"PreviewScrsaverClass", nullptr), nullptr);
  // The same through the command line, as the entry reads it.
  EXPECT_NO_THROW(RunPreviewMode({"corvelle.scr", "/p", "5678"}));
}

}  // namespace
}  // namespace corvelle
