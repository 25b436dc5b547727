// Helpers shared by the Windows tests.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/FastDIB.h"
#include "imaging/PictureLoader.h"
#include "imaging/formats/JpegDecoder.h"
#include "show/ufmMain.h"

namespace corvelle {

// Every byte of a buffer's pixels.
inline std::vector<uint8_t> Bytes(const TFastDIB& b) {
  return {b.Bits(), b.Bits() + b.SizeBytes()};
}

// Catalogue picture `index` as the show loads it into a width x height screen.
inline std::vector<uint8_t> CataloguePicture(int32_t index, int32_t width, int32_t height) {
  TJpegFriend decoder;
  TFastDIB decodeBuffer, out;
  out.Allocate(width, height, 32);
  LoadPicture(index, out, decoder, decodeBuffer);
  return Bytes(out);
}

// Whether a quit request waits in the queue. Takes and dispatches everything queued, so the
// next check starts clean.
inline bool TakeQuitRequest() {
  MSG msg;
  bool quit = false;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit = true;
      continue;
    }
    DispatchMessageW(&msg);
  }
  return quit;
}

// For tests that drive the show by hand: delivers the posted WM_EFFECT_DONE and takes quit
// requests; true if one came. Timer messages stay queued: the test ticks by hand, and a real
// tick would be one too many.
inline bool Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_EFFECT_DONE, WM_EFFECT_DONE, PM_REMOVE)) DispatchMessageW(&msg);
  bool quit = false;
  while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) quit = true;
  return quit;
}

// Delivers the show's own posted messages (its start, the pictures of its worker and
// WM_EFFECT_DONE) as they come, until `done` holds or `patience` ms have passed; false then.
// Timer messages stay queued, as with Pump.
template <class Done>
bool DeliverShowMessages(Done done, ULONGLONG patience = 20000) {
  const ULONGLONG end = GetTickCount64() + patience;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_EFFECT_DONE, WM_PICTURE_READY, PM_REMOVE)) DispatchMessageW(&msg);
    if (done()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 20)),
                              QS_POSTMESSAGE);
  }
}

// Delivers the WM_START_SHOW that the first size notification posted.
inline bool DeliverStart(HWND window) {
  MSG msg;
  if (!PeekMessageW(&msg, window, WM_START_SHOW, WM_START_SHOW, PM_REMOVE)) return false;
  DispatchMessageW(&msg);
  return true;
}

}  // namespace corvelle
