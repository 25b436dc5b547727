// A program that carries corvelle.scr's resources, its manifest among them, and says whether
// GetVersionEx tells it the system's real version: exit code 0 when it does on Windows 10 or
// later, 1 when it is told another version, 2 when the system is older than Windows 10.
#include <windows.h>

int main() {
  // The kernel's own answer, which no compatibility setting changes.
  RTL_OSVERSIONINFOW real{};
  real.dwOSVersionInfoSize = sizeof real;
  using TRtlGetVersion = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
  auto get = reinterpret_cast<TRtlGetVersion>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  if (!get || get(&real) != 0 || real.dwMajorVersion < 10) return 2;
  OSVERSIONINFOW told{};
  told.dwOSVersionInfoSize = sizeof told;
  if (!GetVersionExW(&told)) return 1;
  return told.dwMajorVersion == real.dwMajorVersion && told.dwMinorVersion == real.dwMinorVersion &&
                 told.dwBuildNumber == real.dwBuildNumber
             ? 0
             : 1;
}
