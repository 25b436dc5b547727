// The settings store: the seven settings between runs, as REG_DWORD values under
// HKEY_CURRENT_USER\Software\CorvelleScrSaver, with the picture folder as a REG_SZ beside
// them. And the preview: the preview picture in a child window of another program's window.
// Both exist only in the Windows build.
#pragma once

#ifdef _WIN32
#include <windows.h>

namespace corvelle {

// Reads the stored values into Settings, in the table's order, each assigned as soon as it
// is read. A missing key reads nothing. Raises at the first value that cannot be read; the
// fields from there on keep what they held. The picture folder is read after them in every
// case; when missing, too long or not a REG_SZ it keeps what it held.
void LoadSettings();

// Writes all seven fields, creating the key when it is missing. Raises at the first value
// that cannot be written; the ones before it are stored. The picture folder is written after
// them in every case.
void SaveSettings();

class TFastDIB;

// The preview picture scaled to one pixel more than the host's width and height, 24 bits per
// pixel; and the child window "PreviewScrsaver" that shows it. Both exist while RunPreview
// runs.
extern TFastDIB* PreviewBuffer;
extern HWND PreviewWindow;

// Decodes and scales the preview picture once, shows it in a child window covering
// HostWindow and runs a message loop until that window is destroyed, or the host window is
// gone without a word (its process ended). A handle that names no window, or a child window
// that cannot be made, returns at once. Errors of the picture leave to the caller.
void RunPreview(HWND HostWindow);
LRESULT CALLBACK PreviewWndProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
// Draws PreviewBuffer 1 to 1 at the client area's origin.
void PaintPreview();

}  // namespace corvelle
#endif
