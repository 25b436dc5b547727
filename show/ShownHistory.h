// What the show has shown of the user's library since its last full round, so that every
// picture comes once before any comes again, also from one run of the show to the next.
//
// A picture is known by a 64-bit hash of its path, kept in a sorted array: 8 bytes a picture
// in memory and in the file, 800 kB for a library of 100,000 pictures. The file holds the
// library's own key (a hash of its folders), so that a history of other folders is not taken
// for this one, and a check sum over the whole, so that a torn or damaged file is noticed. A
// missing, short, damaged or foreign file is an empty history: a fresh round, never an error.
//
// The file also carries a few paths not yet shown, found by the walk of the run that wrote
// it: the next run draws from them while its own first walk has found no unshown picture
// yet, so that a run does not start with a picture of the round shown before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvelle {

// Where the history is kept: a file under the user's local application data on Windows, a
// buffer in the tests. Neither call may throw; a store that fails only loses the history.
class THistoryStore {
 public:
  virtual ~THistoryStore() = default;
  // False when there is nothing to load (or it cannot be read, or is over maxBytes).
  virtual bool Load(size_t maxBytes, std::vector<uint8_t>& data) = 0;
  // Replaces what was stored as a whole: a store stopped part-way keeps the old contents.
  virtual void Save(const std::vector<uint8_t>& data) = 0;
};

class TShownHistory {
 public:
  // More entries than this begin a new round, so the file stays under 8 MiB whatever the
  // library holds.
  static constexpr size_t kMaxEntries = size_t{1} << 20;
  static constexpr size_t kHeaderBytes = 24;  // magic, version, library key, count
  static constexpr size_t kMaxCarried = 32;
  static constexpr size_t kMaxPathUnits = 32767;
  static constexpr size_t kMaxFileBytes =
      kHeaderBytes + 8 * kMaxEntries + 4 + kMaxCarried * (2 + 2 * kMaxPathUnits) + 8;

  explicit TShownHistory(uint64_t library = 0) : library_(library) {}

  static uint64_t PathKey(const std::wstring& path);
  // The key of a library of these folders, in this order.
  static uint64_t LibraryKey(const std::vector<std::wstring>& folders);

  bool Contains(uint64_t key) const;
  bool Contains(const std::wstring& path) const { return Contains(PathKey(path)); }
  // Records a picture as shown; a full history begins a new round with it.
  void Add(uint64_t key);
  void Add(const std::wstring& path) { Add(PathKey(path)); }
  // A new round: nothing shown yet.
  void Clear() { keys_.clear(); }
  size_t Size() const { return keys_.size(); }
  uint64_t Library() const { return library_; }
  // Unshown paths handed to the next run: at most kMaxCarried, each under kMaxPathUnits.
  std::vector<std::wstring> Carried;

  std::vector<uint8_t> Serialize() const;
  // Takes the history in `data` when it is whole and of this library; otherwise the history
  // (and Carried) is empty and the result false.
  bool Parse(const uint8_t* data, size_t size);

 private:
  uint64_t library_;
  std::vector<uint64_t> keys_;  // sorted, no duplicates
};

}  // namespace corvelle
