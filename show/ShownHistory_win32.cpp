// The fair shuffle's history on disk: %LOCALAPPDATA%\Corvelle\shown.bin, the folder made
// when first needed. Each save writes a new file and renames it over the old one, so a show
// stopped at any point leaves the last whole file behind. Nothing here is ever reported: a
// history that cannot be read or written only means a fresh round.
#include <shlobj.h>
#include <windows.h>

#include "show/ShownHistory_win32.h"

namespace corvelle {
namespace {

std::wstring HistoryFolder() {
  wchar_t* found = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &found)) && found && *found)
    folder = std::wstring(found) + L"\\Corvelle";
  CoTaskMemFree(found);
  return folder;
}

}  // namespace

bool TFileHistoryStore::Load(size_t maxBytes, std::vector<uint8_t>& data) {
  data.clear();
  const std::wstring folder = HistoryFolder();
  if (folder.empty()) return false;
  return PlatformFileSystem().ReadFile(folder + L"\\shown.bin", maxBytes, data);
}

void TFileHistoryStore::Save(const std::vector<uint8_t>& data) {
  const std::wstring folder = HistoryFolder();
  if (folder.empty()) return;
  CreateDirectoryW(folder.c_str(), nullptr);  // fails harmlessly when it is there
  const std::wstring path = folder + L"\\shown.bin", fresh = folder + L"\\shown.new";
  const HANDLE file =
      CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  const bool ok =
      ::WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) && written == data.size();
  CloseHandle(file);
  if (!ok || !MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) DeleteFileW(fresh.c_str());
}

}  // namespace corvelle
