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

}  // namespace

TResourceStream::TResourceStream(int id, const std::string& type)
    : TResourceStream((id > 0 && id <= 0xFFFF) ? "#" + std::to_string(id) : std::string(), type) {
  // An integer id is 16 bits, as on Windows.
}

TResourceStream::TResourceStream(const std::string& name, const std::string& type) {
  // "#1100" names the integer id 1100, as on Windows.
  const std::string key = (!name.empty() && name[0] == '#') ? name.substr(1) : name;
  const TEmbeddedResource* r = key.empty() ? nullptr : Find(key, type);
  if (!r) throw Exception("Resource " + name + " not found");
  data_ = r->Begin;
  size_ = static_cast<size_t>(r->End - r->Begin);
}

}  // namespace corvelle
