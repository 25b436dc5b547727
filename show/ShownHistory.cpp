/*
 * Keeps the shown pictures as a sorted array of path hashes and converts it to and from a checked
 * byte format. Add and Contains both rely on binary search, so the order must hold after each
 * change. Serialize writes header, keys, carried paths and check sum in that sequence, and Parse
 * reads them back the same way, accepting only data that passes every test. Both sides must change
 * together, along with kVersion.
 */
#include "show/ShownHistory.h"

#include <algorithm>

namespace corvelle {
namespace {

constexpr uint32_t kMagic = 0x48535643;  // "CVSH" as its bytes are in the file
constexpr uint32_t kVersion = 1;

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

uint64_t Fnv(uint64_t h, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * kFnvPrime;
  return h;
}

uint64_t FnvText(uint64_t h, const std::wstring& text) {
  // Code units as 16-bit little-endian values, so the key is the same wherever wchar_t is
  // wider.
  for (wchar_t c : text) {
    const auto u = static_cast<uint32_t>(c);
    h = (h ^ (u & 0xFF)) * kFnvPrime;
    h = (h ^ (u >> 8 & 0xFF)) * kFnvPrime;
  }
  return h;
}

// A final mix, so that paths differing only at their end spread over the whole key.
uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}

// Lowest byte first, whatever the machine's own order: 0x0102 in 2 bytes is written as 02 01.
void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t Get(const uint8_t* p, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64_t{p[i]} << (8 * i);
  return value;
}

}  // namespace

uint64_t TShownHistory::PathKey(const std::wstring& path) {
  return Mix(FnvText(kFnvOffset, path));
}

uint64_t TShownHistory::LibraryKey(const std::vector<std::wstring>& folders) {
  uint64_t h = kFnvOffset;
  for (const std::wstring& folder : folders) {
    h = FnvText(h, folder);
    // Without a separator the folders "ab", "c" and "a", "bc" would feed the same units and get
    // the same key.
    h = (h ^ 0xFFFF) * kFnvPrime;  // no path holds U+FFFF: the folders stay apart
  }
  return Mix(h);
}

bool TShownHistory::Contains(uint64_t key) const {
  return std::binary_search(keys_.begin(), keys_.end(), key);
}

void TShownHistory::Add(uint64_t key) {
  const auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
  if (at != keys_.end() && *at == key) return;
  // Tested after the duplicate check, so adding a known key to a full history does not wipe it.
  if (keys_.size() >= kMaxEntries) {
    keys_.assign(1, key);
    return;
  }
  keys_.insert(at, key);
}

std::vector<uint8_t> TShownHistory::Serialize() const {
  std::vector<uint8_t> out;
  out.reserve(kHeaderBytes + 8 * keys_.size() + 8);
  Put(out, kMagic, 4);
  Put(out, kVersion, 4);
  Put(out, library_, 8);
  Put(out, keys_.size(), 8);
  for (uint64_t key : keys_) Put(out, key, 8);
  // Filtered before anything is written, because the count stored ahead of the paths must match
  // those that follow.
  std::vector<const std::wstring*> carried;
  for (const std::wstring& path : Carried)
    if (carried.size() < kMaxCarried && !path.empty() && path.size() <= kMaxPathUnits) carried.push_back(&path);
  Put(out, carried.size(), 4);
  for (const std::wstring* path : carried) {
    Put(out, path->size(), 2);
    for (wchar_t c : *path) Put(out, static_cast<uint32_t>(c) & 0xFFFF, 2);
  }
  Put(out, Fnv(kFnvOffset, out.data(), out.size()), 8);
  return out;
}

bool TShownHistory::Parse(const uint8_t* data, size_t size) {
  // Cleared first, so each early return leaves an empty history; the entries read are gathered in
  // locals and moved in only at the end.
  keys_.clear();
  Carried.clear();
  if (!data || size < kHeaderBytes + 4 + 8 || size > kMaxFileBytes) return false;
  if (Get(data, 4) != kMagic || Get(data + 4, 4) != kVersion || Get(data + 8, 8) != library_) return false;
  const uint64_t count = Get(data + 16, 8);
  // The count is bounded before it is multiplied, so 8 * count cannot overflow. Two keys need at
  // least 24 + 16 + 4 + 8 = 52 bytes, which keeps the key loop and the read of the carried count
  // inside the data.
  if (count > kMaxEntries || size < kHeaderBytes + 8 * count + 4 + 8) return false;
  if (Fnv(kFnvOffset, data, size - 8) != Get(data + size - 8, 8)) return false;
  const size_t end = size - 8;
  size_t at = kHeaderBytes;
  std::vector<uint64_t> keys;
  keys.reserve(static_cast<size_t>(count));
  for (size_t i = 0; i < count; ++i, at += 8) {
    const uint64_t key = Get(data + at, 8);
    // Written sorted without duplicates; anything else was not written by this code.
    if (!keys.empty() && key <= keys.back()) return false;
    keys.push_back(key);
  }
  const uint64_t carriedCount = Get(data + at, 4);
  at += 4;
  if (carriedCount > kMaxCarried) return false;
  std::vector<std::wstring> carried;
  for (size_t i = 0; i < carriedCount; ++i) {
    if (end - at < 2) return false;
    const size_t units = static_cast<size_t>(Get(data + at, 2));
    at += 2;
    // Compares in units rather than bytes: with 7 bytes left before the check sum, at most 3 units
    // fit.
    if (units == 0 || units > kMaxPathUnits || (end - at) / 2 < units) return false;
    std::wstring path(units, L'\0');
    for (size_t k = 0; k < units; ++k, at += 2) path[k] = static_cast<wchar_t>(Get(data + at, 2));
    carried.push_back(std::move(path));
  }
  // Bytes left over between the last path and the check sum refuse the whole file.
  if (at != end) return false;
  keys_ = std::move(keys);
  Carried = std::move(carried);
  return true;
}

}  // namespace corvelle
