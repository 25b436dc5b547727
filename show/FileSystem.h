// The little of the file system that the user's picture folder needs, behind a seam: the
// platform's own on each side (FindFirstFileExW on Windows, POSIX directories natively), and
// tests put a fake folder in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "show/CalendarDate.h"

namespace corvelle {

struct TDirEntry {
  std::wstring Name;  // the entry's own name, no path
  bool Directory = false;
  bool Hidden = false;
  bool System = false;
  bool Reparse = false;     // a link (junction, symbolic link): never followed
  bool OnlineOnly = false;  // a cloud file whose data is not on this machine: never opened
};

// The entries of one open directory, one at a time; the directory closes with the object.
class TDirectoryReader {
 public:
  virtual ~TDirectoryReader() = default;
  // False when no entry is left (or the directory cannot be read on).
  virtual bool Next(TDirEntry& entry) = 0;
};

class TFileSystem {
 public:
  virtual ~TFileSystem() = default;
  // Null when the directory cannot be opened (missing, unreachable, no right to list it).
  virtual std::unique_ptr<TDirectoryReader> OpenDirectory(const std::wstring& path) = 0;
  // The whole file; false when it cannot be read, or is longer than maxBytes.
  virtual bool ReadFile(const std::wstring& path, size_t maxBytes, std::vector<uint8_t>& data) = 0;
  // The local day on which the file was last written; none when it cannot be told.
  virtual std::optional<TCalendarDate> ModifiedDate(const std::wstring& path) {
    (void)path;
    return std::nullopt;
  }
  // The separator between a directory's path and an entry's name.
  virtual wchar_t Separator() const = 0;
};

// The platform's file system.
TFileSystem& PlatformFileSystem();

}  // namespace corvelle
