// corvelle-soak-probe <exe name> [readings [ms]]: one sample of what a running program holds,
// for the soak (tests/soak/soak.sh). Prints
//
//   private_bytes=<n> gdi_objects=<n> kernel_handles=<n> windows=<n>
//
// for the first process of that executable name, or exits with 1 when there is none. Each count
// is taken where it is exact under Wine as on Windows: GetGuiResources and
// GetProcessHandleCount return 0 under Wine, so GDI objects are counted in the process's GDI
// handle table (the one its PEB points to) and kernel handles in the system's handle list.
#include <windows.h>
// psapi.h and tlhelp32.h build on windows.h's types.
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

DWORD FindProcess(const wchar_t* exeName) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD pid = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !pid; more = Process32NextW(snapshot, &entry))
    if (_wcsicmp(entry.szExeFile, exeName) == 0) pid = entry.th32ProcessID;
  CloseHandle(snapshot);
  return pid;
}

// The documented 64-bit layouts of the system's handle list and of one GDI handle table entry.
struct THandleEntry {
  USHORT ProcessId;
  USHORT BackTraceIndex;
  UCHAR ObjectType;
  UCHAR Attributes;
  USHORT Value;
  void* Object;
  ULONG Access;
};
struct THandleList {
  ULONG Count;
  THandleEntry Entries[1];
};
struct TGdiEntry {
  uint64_t Object;
  USHORT OwnerProcessId;
  USHORT OwnerCount;
  USHORT Unique;
  UCHAR Type;  // 0 for a free entry
  UCHAR Flags;
  uint64_t UserPointer;
};
static_assert(sizeof(TGdiEntry) == 24);
constexpr size_t kGdiEntries = 0x10000;
constexpr size_t kPebGdiTableOffset = 0xF8;  // PEB.GdiSharedHandleTable, 64-bit

using TQuerySystem = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
using TQueryProcess = LONG(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
constexpr ULONG kSystemHandleInformation = 16;
constexpr ULONG kProcessBasicInformation = 0;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

struct TBasicInformation {
  LONG ExitStatus;
  void* PebBaseAddress;
  ULONG_PTR AffinityMask;
  LONG BasePriority;
  ULONG_PTR UniqueProcessId;
  ULONG_PTR InheritedFromUniqueProcessId;
};

long KernelHandles(DWORD pid) {
  const auto query = reinterpret_cast<TQuerySystem>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return -1;
  std::vector<unsigned char> buffer(1 << 16);
  LONG status;
  while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), nullptr)) ==
         kInfoLengthMismatch)
    buffer.resize(buffer.size() * 2);
  if (status < 0) return -1;
  const auto* list = reinterpret_cast<const THandleList*>(buffer.data());
  long count = 0;
  for (ULONG i = 0; i < list->Count; ++i)
    if (list->Entries[i].ProcessId == static_cast<USHORT>(pid)) ++count;
  return count;
}

long GdiObjects(HANDLE process, DWORD pid) {
  const DWORD reported = GetGuiResources(process, GR_GDIOBJECTS);
  if (reported) return static_cast<long>(reported);
  const auto query = reinterpret_cast<TQueryProcess>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  TBasicInformation basic{};
  if (!query || query(process, kProcessBasicInformation, &basic, sizeof basic, nullptr) < 0) return -1;
  uint64_t table = 0;
  if (!ReadProcessMemory(process, static_cast<const char*>(basic.PebBaseAddress) + kPebGdiTableOffset, &table,
                         sizeof table, nullptr) ||
      !table)
    return -1;
  std::vector<TGdiEntry> entries(kGdiEntries);
  SIZE_T read = 0;
  ReadProcessMemory(process, reinterpret_cast<const void*>(table), entries.data(), entries.size() * sizeof(TGdiEntry),
                    &read);
  long count = 0;
  for (size_t i = 0; i < read / sizeof(TGdiEntry); ++i)
    if (entries[i].Type && (entries[i].OwnerProcessId == 0 || entries[i].OwnerProcessId == static_cast<USHORT>(pid)))
      ++count;
  return count;
}

struct TWindowCount {
  DWORD Pid;
  long Count;
};

BOOL CALLBACK CountChild(HWND window, LPARAM param) {
  auto* c = reinterpret_cast<TWindowCount*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == c->Pid) ++c->Count;
  return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND window, LPARAM param) {
  CountChild(window, param);
  EnumChildWindows(window, CountChild, param);
  return TRUE;
}

// Top-level windows, their children and message-only windows.
long Windows(DWORD pid) {
  TWindowCount c{pid, 0};
  EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&c));
  for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
       w = FindWindowExW(HWND_MESSAGE, w, nullptr, nullptr))
    CountTopLevel(w, reinterpret_cast<LPARAM>(&c));
  return c.Count;
}

struct TSample {
  unsigned long long PrivateBytes;
  long GdiObjects, KernelHandles, Windows;
};

TSample Sample(HANDLE process, DWORD pid) {
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
  // Windows reports the commit charge in both; Wine only in PagefileUsage (its resident
  // anonymous memory plus swap) when asked about another process.
  const SIZE_T privateBytes = memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage;
  return {privateBytes, GdiObjects(process, pid), KernelHandles(pid), Windows(pid)};
}

}  // namespace

// With readings > 1 each figure is the least of that many readings taken `ms` apart: a
// transition holds buffers of its own for a fraction of a second, and the least is the show
// holding a picture, the state the soak compares from start to end.
int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: corvelle-soak-probe <exe name> [readings [ms]]\n");
    return 2;
  }
  const int readings = argc > 2 ? std::max(1, _wtoi(argv[2])) : 1;
  const int ms = argc > 3 ? std::max(0, _wtoi(argv[3])) : 50;
  const DWORD pid = FindProcess(argv[1]);
  if (!pid) return 1;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return 1;
  TSample least = Sample(process, pid);
  for (int i = 1; i < readings; ++i) {
    Sleep(static_cast<DWORD>(ms));
    const TSample s = Sample(process, pid);
    least = {std::min(least.PrivateBytes, s.PrivateBytes), std::min(least.GdiObjects, s.GdiObjects),
             std::min(least.KernelHandles, s.KernelHandles), std::min(least.Windows, s.Windows)};
  }
  CloseHandle(process);
  std::printf("private_bytes=%llu gdi_objects=%ld kernel_handles=%ld windows=%ld\n", least.PrivateBytes,
              least.GdiObjects, least.KernelHandles, least.Windows);
  return 0;
}
