#include <windows.h>

#include "base/Exceptions.h"
#include "base/ResourceStream.h"

namespace corvelle {
namespace {

// Resource names and types compare without regard to case; FindResource does that itself.
void Open(const char* name, const std::string& type, const std::string& shown, const uint8_t*& data, size_t& size) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC info = FindResourceA(module, name, type.c_str());
  if (!info) throw Exception("Resource " + shown + " not found");
  HGLOBAL global = LoadResource(module, info);
  const void* bytes = global ? LockResource(global) : nullptr;
  if (!bytes) throw Exception("Resource " + shown + " not found");
  data = static_cast<const uint8_t*>(bytes);
  size = SizeofResource(module, info);
}

}  // namespace

TResourceStream::TResourceStream(int id, const std::string& type) {
  // An integer id is 16 bits: anything else would alias another resource.
  if (id <= 0 || id > 0xFFFF) throw Exception("Resource " + std::to_string(id) + " not found");
  Open(MAKEINTRESOURCEA(id), type, std::to_string(id), data_, size_);
}

TResourceStream::TResourceStream(const std::string& name, const std::string& type) {
  if (name.empty()) throw Exception("Resource  not found");
  Open(name.c_str(), type, name, data_, size_);
}

}  // namespace corvelle
