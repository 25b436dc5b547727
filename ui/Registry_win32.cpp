#include "ui/Registry.h"

#include "base/Exceptions.h"
#include "base/WideText.h"

namespace corvelle {

bool TRegistry::Open(const std::string& key, REGSAM access, bool canCreate) {
  CloseKey();
  const std::string path = (!key.empty() && key[0] == '\\') ? key.substr(1) : key;
  // Rights that the access-denial seam refuses behave like the platform's access denied.
  if (access & deniedAccess_) return false;
  HKEY opened = nullptr;
  LONG rc;
  if (canCreate)
    rc = RegCreateKeyExA(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &opened, nullptr);
  else
    rc = RegOpenKeyExA(root_, path.c_str(), 0, access, &opened);
  if (rc != ERROR_SUCCESS) return false;
  key_ = opened;
  return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  return Open(key, KEY_ALL_ACCESS, canCreate);
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  return Open(key, KEY_READ, false);
}

void TRegistry::CloseKey() {
  if (key_) {
    RegCloseKey(key_);
    key_ = nullptr;
  }
}

uint32_t TRegistry::ReadDWord(const std::string& name) {
  uint8_t data[4] = {0, 0, 0, 0};
  DWORD type = REG_NONE;
  DWORD size = sizeof data;
  const LONG rc = key_ ? RegQueryValueExA(key_, name.c_str(), nullptr, &type, data, &size) : ERROR_INVALID_HANDLE;
  if (rc != ERROR_SUCCESS) throw Exception(FormatText("Failed to get data for '%s'", name));
  if (type != REG_DWORD) throw Exception(FormatText("Invalid data type for '%s'", name));
  return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 | static_cast<uint32_t>(data[2]) << 16 |
         static_cast<uint32_t>(data[3]) << 24;
}

void TRegistry::WriteDWord(const std::string& name, uint32_t value) {
  const uint8_t data[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  const LONG rc = key_ ? RegSetValueExA(key_, name.c_str(), 0, REG_DWORD, data, sizeof data) : ERROR_INVALID_HANDLE;
  if (rc != ERROR_SUCCESS) throw Exception(FormatText("Failed to set data for '%s'", name));
}

std::optional<std::wstring> TRegistry::ReadString(const std::string& name, size_t maxChars) {
  if (!key_) return std::nullopt;
  const std::wstring wideName = Widen(name);
  // Asked for the size first, so that a huge value is refused before anything is allocated;
  // one character more than allowed leaves room for the terminating NUL.
  DWORD type = REG_NONE;
  DWORD size = 0;
  if (RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  if (type != REG_SZ || size > (maxChars + 1) * sizeof(wchar_t)) return std::nullopt;
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  DWORD read = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  // A value changed between the two calls fails here with ERROR_MORE_DATA, and reads as missing.
  if (RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &read) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return std::nullopt;
  // The stored data need not end with a NUL, and may hold several.
  text.resize(read / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  if (text.size() > maxChars) return std::nullopt;
  return text;
}

void TRegistry::DeleteValue(const std::string& name) {
  if (key_) RegDeleteValueW(key_, Widen(name).c_str());
}

void TRegistry::WriteString(const std::string& name, const std::wstring& value) {
  const DWORD size = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  const LONG rc =
      key_ ? RegSetValueExW(key_, Widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), size)
           : ERROR_INVALID_HANDLE;
  if (rc != ERROR_SUCCESS) throw Exception(FormatText("Failed to set data for '%s'", name));
}

}  // namespace corvelle
