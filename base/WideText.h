// Conversions between the program's ANSI texts and the platform's wide ones.
#pragma once

#include <windows.h>

#include <string>

namespace corvelle {

inline std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  // Called without a buffer it just measures; the explicit length leaves out the terminator.
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// Not always reversible: a character the ANSI code page lacks is replaced by a similar or default
// one. Empty text returns early because the API treats length 0 as an error.
inline std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace corvelle
