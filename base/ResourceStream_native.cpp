#include <algorithm>
#include <cctype>

#include "base/EmbeddedResources.h"
#include "base/Exceptions.h"
#include "base/ResourceStream.h"

namespace corvelle {
namespace {

bool SameText(const std::string& a, const char* b) {
  const std::string bs(b);
  return a.size() == bs.size() && std::equal(a.begin(), a.end(), bs.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

const TEmbeddedResource* Find(const std::string& name, const std::string& type) {
  // Only the BINARY type is embedded.
  if (!SameText(type, kBinaryResourceType)) return nullptr;
  for (const TEmbeddedResource* r = kEmbeddedResources; r->Name; ++r)
    if (SameText(name, r->Name)) return r;
  return nullptr;
}

// "#1100" for the integer id 1100; nothing for an id that is not 16 bits, as on Windows.
// Appended rather than written "#" + text: GCC 12 warns falsely about that concatenation
// in optimised builds.
std::string IdName(int id) {
  std::string name;
  if (id <= 0 || id > 0xFFFF) return name;
  name += '#';
  name += std::to_string(id);
  return name;
}

}  // namespace

TResourceStream::TResourceStream(int id, const std::string& type) : TResourceStream(IdName(id), type) {}

TResourceStream::TResourceStream(const std::string& name, const std::string& type) {
  // "#1100" names the integer id 1100, as on Windows.
  const std::string key = (!name.empty() && name[0] == '#') ? name.substr(1) : name;
  const TEmbeddedResource* r = key.empty() ? nullptr : Find(key, type);
  if (!r) throw Exception("Resource " + name + " not found");
  data_ = r->Begin;
  size_ = static_cast<size_t>(r->End - r->Begin);
}

}  // namespace corvelle
