// Helpers shared by the Windows tests.
#pragma once

#include <windows.h>

namespace corvelle {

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

}  // namespace corvelle
