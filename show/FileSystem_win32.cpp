// Win32 directories and files. Every path is handed to the platform in its long form
// ("\\?\C:\..." or "\\?\UNC\server\share\..."), so paths beyond MAX_PATH work, and
// names are wide text throughout.
#include <windows.h>

#include "show/FileSystem.h"
#include "show/FindData.h"

namespace corvelle {
namespace {

static_assert(findattr::kReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT && findattr::kOffline == FILE_ATTRIBUTE_OFFLINE &&
              findattr::kDirectory == FILE_ATTRIBUTE_DIRECTORY);
static_assert(findattr::kTagMountPoint == IO_REPARSE_TAG_MOUNT_POINT &&
              findattr::kTagSymlink == IO_REPARSE_TAG_SYMLINK);

std::wstring LongForm(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return path;
  std::wstring full = path;
  // The long form takes no relative parts or forward slashes: the platform makes the path
  // whole first.
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n > 0) {
    std::wstring buffer(n, L'\0');
    const DWORD m = GetFullPathNameW(path.c_str(), n, buffer.data(), nullptr);
    if (m > 0 && m < n) full.assign(buffer.data(), m);
  }
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

class TFindDirectory final : public TDirectoryReader {
 public:
  TFindDirectory(HANDLE find, const WIN32_FIND_DATAW& first) : find_(find), data_(first) {}
  ~TFindDirectory() override { FindClose(find_); }
  bool Next(TDirEntry& entry) override {
    if (!pending_ && !FindNextFileW(find_, &data_)) return false;
    pending_ = false;
    entry = TDirEntry{};
    entry.Name = data_.cFileName;
    // The reparse tag of a reparse point is in dwReserved0.
    SetEntryFlags(data_.dwFileAttributes, data_.dwReserved0, entry);
    return true;
  }

 private:
  HANDLE find_;
  WIN32_FIND_DATAW data_;
  bool pending_ = true;  // the entry FindFirstFileExW returned is the first one handed out
};

class TWin32FileSystem final : public TFileSystem {
 public:
  std::unique_ptr<TDirectoryReader> OpenDirectory(const std::wstring& path) override {
    std::wstring pattern = LongForm(path);
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data{};
    // No short names and large fetches: a folder of many files on a share comes in few trips.
    const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<TFindDirectory>(find, data);
  }

  bool ReadFile(const std::wstring& path, size_t maxBytes, std::vector<uint8_t>& data) override {
    data.clear();
    const HANDLE file =
        CreateFileW(LongForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && static_cast<uint64_t>(size.QuadPart) <= maxBytes;
    if (ok) {
      data.resize(static_cast<size_t>(size.QuadPart));
      size_t done = 0;
      while (ok && done < data.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 24));
        DWORD read = 0;
        ok = ::ReadFile(file, data.data() + done, chunk, &read, nullptr) && read > 0;
        done += read;
      }
    }
    CloseHandle(file);
    if (!ok) data.clear();
    return ok;
  }

  std::optional<TCalendarDate> ModifiedDate(const std::wstring& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    SYSTEMTIME utc{}, local{};
    if (!GetFileAttributesExW(LongForm(path).c_str(), GetFileExInfoStandard, &data) ||
        !FileTimeToSystemTime(&data.ftLastWriteTime, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
      return std::nullopt;
    return TCalendarDate{local.wYear, local.wMonth, local.wDay};
  }

  wchar_t Separator() const override { return L'\\'; }
};

}  // namespace

TFileSystem& PlatformFileSystem() {
  static TWin32FileSystem files;
  return files;
}

}  // namespace corvelle
