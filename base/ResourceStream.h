// Read-only access to the program's own resources of type "BINARY".
//
// On Windows these are the executable's resources (FindResource/LoadResource). Natively they
// are the same files, embedded at build time from the same resource script, so native tests
// decode exactly what the screen saver carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvelle {

class TResourceStream {
 public:
  // Opens a resource by integer id ("#1100") or by name; names and types compare without
  // regard to case. Raises Exception when there is no such resource.
  TResourceStream(int id, const std::string& type);
  TResourceStream(const std::string& name, const std::string& type);

  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// The resource type of every picture, mask and preview.
inline constexpr const char* kBinaryResourceType = "BINARY";

}  // namespace corvelle
