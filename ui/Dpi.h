// The DPI that the platform reports for a monitor, a window, the primary monitor. Each asks
// the newest interface the running Windows has and falls back to the system DPI, so the
// program also runs on versions without per-monitor DPI.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/DpiScale.h"

namespace corvelle {

int32_t MonitorDpi(HMONITOR monitor);
int32_t WindowDpi(HWND window);
int32_t PrimaryMonitorDpi();
// The outer rectangle for a client rectangle of a window of that style at that DPI.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int32_t dpi);

}  // namespace corvelle
