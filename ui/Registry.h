// A small wrapper over one open registry key, raising an Exception that names the value
// when one cannot be read or written. The key is closed by CloseKey or at the latest by the
// destructor.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace corvelle {

class TRegistry {
 public:
  explicit TRegistry(HKEY root = HKEY_CURRENT_USER) : root_(root) {}
  ~TRegistry() { CloseKey(); }
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // A leading backslash means a path from the root of the hive. OpenKey asks for all access
  // rights and creates the key (non-volatile, no class, default security) when canCreate.
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();

  // Reads a REG_DWORD value: "Failed to get data for '%s'" when it is missing, longer than
  // four bytes or unreadable; "Invalid data type for '%s'" when it is not a REG_DWORD.
  uint32_t ReadDWord(const std::string& name);
  // Writes a REG_DWORD value: "Failed to set data for '%s'" when that fails.
  void WriteDWord(const std::string& name, uint32_t value);

  // Reads a REG_SZ value of at most maxChars characters (trailing NULs not counted); nothing
  // for a value that is missing, unreadable, of another type or longer. Never raises.
  std::optional<std::wstring> ReadString(const std::string& name, size_t maxChars);
  // Writes a REG_SZ value: "Failed to set data for '%s'" when that fails.
  void WriteString(const std::string& name, const std::wstring& value);

  // Removes a value; one that is not there, or cannot be removed, is left as it is. Never
  // raises.
  void DeleteValue(const std::string& name);

  // Test seam: opening a key fails with access denied whenever the rights asked for include
  // any of these. Lets tests stand for a user who may read a key but not write it, where the
  // platform does not enforce key security.
  static void SetDeniedAccess(REGSAM rights) { deniedAccess_ = rights; }

 private:
  bool Open(const std::string& key, REGSAM access, bool canCreate);

  HKEY root_;
  HKEY key_ = nullptr;
  static inline REGSAM deniedAccess_ = 0;
};

}  // namespace corvelle
