// The preview: the preview picture, scaled once to the host window, in a child window of it.
#include <memory>

#include "base/ResourceStream.h"
#include "imaging/FastDIB.h"
#include "imaging/formats/JpegDecoder.h"
#include "shell/uUtils.h"

namespace corvelle {

TFastDIB* PreviewBuffer = nullptr;
HWND PreviewWindow = nullptr;

namespace {

constexpr wchar_t kPreviewClass[] = L"PreviewScrsaverClass";
constexpr wchar_t kPreviewName[] = L"PreviewScrsaver";

// When the host's process ends without destroying its window, the child hears nothing of
// it: the loop looks for the host this often.
constexpr DWORD kHostCheckMilliseconds = 250;

// The module state lives exactly as long as RunPreview, whichever way it returns.
struct PreviewState {
  std::unique_ptr<TFastDIB> buffer = std::make_unique<TFastDIB>();
  PreviewState() { PreviewBuffer = buffer.get(); }
  ~PreviewState() {
    PreviewBuffer = nullptr;
    PreviewWindow = nullptr;
  }
  PreviewState(const PreviewState&) = delete;
  PreviewState& operator=(const PreviewState&) = delete;
};

// Messages until the quit request, or until the host window no longer exists.
void RunLoop(HWND host) {
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (!IsWindow(host)) return;
    MsgWaitForMultipleObjectsEx(0, nullptr, kHostCheckMilliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

}  // namespace

void RunPreview(HWND HostWindow) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);

  std::unique_ptr<TFastDIB> picture = std::make_unique<TFastDIB>();
  {
    TResourceStream stream("preview", "binary");
    TJpegFriend decoder;
    decoder.LoadFromStream(stream);
    // Taking the bitmap decodes; the buffer takes its format, 152 x 112 at 24 bits.
    picture->LoadFromBitmapHandle(decoder.Bitmap());
  }

  PreviewState state;

  WNDCLASSW wc{};
  wc.style = CS_PARENTDC;
  wc.lpfnWndProc = PreviewWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kPreviewClass;
  RegisterClassW(&wc);  // already registered by an earlier run in this process: the same class

  // A handle that names no window has no rectangle; there is nothing to wait for.
  RECT host;
  if (!IsWindow(HostWindow) || !GetWindowRect(HostWindow, &host)) return;
  const int32_t w = host.right - host.left, h = host.bottom - host.top;

  PreviewBuffer->Allocate(w + 1, h + 1, 24);
  picture->StretchBilinear(*PreviewBuffer);
  picture.reset();

  PreviewWindow = CreateWindowExW(0, kPreviewClass, kPreviewName, WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, w, h,
                                  HostWindow, nullptr, instance, nullptr);
  if (!PreviewWindow) return;

  RunLoop(HostWindow);
}

LRESULT CALLBACK PreviewWndProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  switch (Message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_PAINT:
      // A window of an earlier run has no picture any more; the default handling validates it.
      if (Window != PreviewWindow) break;
      try {
        PaintPreview();
      } catch (...) {
        // Errors of the preview are dropped.
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(Window, Message, WParam, LParam);
}

void PaintPreview() {
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(PreviewWindow, &ps);
  // Painting ends even when drawing fails, or the request would come back at once.
  struct EndPaintGuard {
    const PAINTSTRUCT& ps;
    ~EndPaintGuard() { EndPaint(PreviewWindow, &ps); }
  } guard{ps};
  if (dc && PreviewBuffer) PreviewBuffer->DrawTo(dc, 0, 0);
}

}  // namespace corvelle
