// Errors are exceptions; every one the program raises carries a human-readable message.
#pragma once

#include <stdexcept>
#include <string>

namespace corvelle {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replaces the first "%s" of a message template with an argument, as the error texts of the
// program are written ("Failed to get data for '%s'").
inline std::string FormatText(const std::string& pattern, const std::string& arg) {
  std::string out = pattern;
  if (auto pos = out.find("%s"); pos != std::string::npos) out.replace(pos, 2, arg);
  return out;
}

}  // namespace corvelle
