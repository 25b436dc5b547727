// The drawn pixels of one DrawRotoZoom row, found once per row so that the pixel loops run
// without a bounds test.
//
// Along a row u = U0 + C x and v = V0 + S x, wrapping in 32 bits; a pixel is drawn when u
// and v, as unsigned 32-bit values, both lie below a limit (nearest sampling: W x 65536 and
// H x 65536; smoothing with 8-bit fractions: (W - 1) x 65536 and (H - 1) x 65536, at most
// 2^31, which is the test on the signed integer part). In exact integer arithmetic a row
// that crosses at most one multiple of 2^32 has at most two runs per coordinate, found by
// division; the drawn pixels are their intersections. A row that wraps more often (factors
// far beyond any zoom the show uses) is left to the caller's per-pixel test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvelle {

struct TPixelRun {
  int32_t Begin;  // first x
  int32_t End;    // one past the last x
};

struct TRowRuns {
  int Count = 0;
  TPixelRun Runs[4];  // disjoint, in increasing x
};

// The x in [0, width) where (u0 + c x) mod 2^32 < uLimit and (v0 + s x) mod 2^32 < vLimit.
// False when the row wraps too often for two runs per coordinate; runs is then unspecified.
bool FindRowRuns(uint32_t u0, int32_t c, uint64_t uLimit, uint32_t v0, int32_t s, uint64_t vLimit, int32_t width,
                 TRowRuns& runs);

struct TMaskLevels;

// The drawn runs of one row as DrawTiled walks them: disjoint, in increasing x. Everything
// that touches the container is out of line, in baseline code, so that no container code is
// ever compiled for a vector instruction set.
class TRowRunList {
 public:
  TRowRunList();
  ~TRowRunList();
  TRowRunList(const TRowRunList&) = delete;
  TRowRunList& operator=(const TRowRunList&) = delete;

  // The row's runs, limited to the pixels of storage row y that levels admits when given.
  void Set(const TRowRuns& runs, const TMaskLevels* levels, int32_t y, int32_t width);
  void Clear() { size_ = 0; }
  const TPixelRun* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  std::vector<TPixelRun> runs_, spans_;
  const TPixelRun* data_ = nullptr;
  size_t size_ = 0;
};

// `count` run lists (at most 64) of this thread's own, kept from one draw to the next, so that
// drawing a frame in bands on several threads allocates nothing once they have grown (a
// heap shared by the threads would have them wait for each other).
TRowRunList* ThreadRowRunLists(int count);

// The spans of a mask row whose levels b = m[x] ^ maskXor lie in [low, high), in increasing x,
// appended to `spans`.
void FindLevelSpans(const uint8_t* maskRow, int32_t width, uint8_t maskXor, int32_t low, int32_t high,
                    std::vector<TPixelRun>& spans);

// The limits of the two kinds of drawing for a source of w x h pixels.
inline uint64_t NearestLimit(int32_t size) {
  return static_cast<uint64_t>(static_cast<uint32_t>(size)) << 16 < (uint64_t{1} << 32)
             ? static_cast<uint64_t>(static_cast<uint32_t>(size)) << 16
             : uint64_t{1} << 32;
}
inline uint64_t SmoothLimit(int32_t size) {
  const uint64_t whole = static_cast<uint64_t>(static_cast<uint32_t>(size - 1)) << 16;
  return size < 1 ? 0 : whole < (uint64_t{1} << 31) ? whole : uint64_t{1} << 31;
}

}  // namespace corvelle
