#include "imaging/formats/HevcSize.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace corvelle {
namespace {

// Bits of an SPS once its emulation prevention bytes are gone; reads past the end fail.
class TBits {
 public:
  explicit TBits(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  bool Ok() const { return ok_; }
  uint32_t U(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 1 | Bit();
    return v;
  }
  // Exp-Golomb: at most 31 leading zeros, as any value an SPS may hold.
  uint32_t Ue() {
    int zeros = 0;
    while (ok_ && Bit() == 0)
      if (++zeros > 31) ok_ = false;
    if (!ok_) return 0;
    return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + U(zeros));
  }
  void Skip(int n) { U(0), pos_ += static_cast<size_t>(n), ok_ = ok_ && pos_ <= bytes_.size() * 8; }

 private:
  uint32_t Bit() {
    if (pos_ >= bytes_.size() * 8) {
      ok_ = false;
      return 0;
    }
    const uint32_t b = bytes_[pos_ / 8] >> (7 - pos_ % 8) & 1;
    ++pos_;
    return b;
  }
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Width times height of one SPS NAL unit (with its 2-byte header); -1 when not readable.
int64_t SpsPicture(const uint8_t* nal, size_t size) {
  std::vector<uint8_t> rbsp;
  for (size_t i = 2; i < size; ++i) {
    if (i >= 4 && nal[i] == 3 && nal[i - 1] == 0 && nal[i - 2] == 0) continue;
    rbsp.push_back(nal[i]);
  }
  TBits b(std::move(rbsp));
  b.U(4);                                  // sps_video_parameter_set_id
  const uint32_t subLayers = b.U(3);       // sps_max_sub_layers_minus1
  b.U(1);                                  // sps_temporal_id_nesting_flag
  b.Skip(96);                              // general profile, tier and level
  bool profile[8] = {}, level[8] = {};
  for (uint32_t i = 0; i < subLayers; ++i) profile[i] = b.U(1), level[i] = b.U(1);
  if (subLayers > 0)
    for (uint32_t i = subLayers; i < 8; ++i) b.U(2);
  for (uint32_t i = 0; i < subLayers; ++i) {
    if (profile[i]) b.Skip(88);
    if (level[i]) b.Skip(8);
  }
  b.Ue();  // sps_seq_parameter_set_id
  if (b.Ue() == 3) b.U(1);  // chroma_format_idc, separate_colour_plane_flag
  const int64_t width = b.Ue(), height = b.Ue();
  return b.Ok() ? width * height : -1;
}

// The hvcC body: 22 bytes of configuration, then arrays of NAL units of one type each.
int64_t HvcCPicture(const uint8_t* p, size_t size) {
  if (size < 23) return -1;
  size_t pos = 22;
  const int arrays = p[pos++];
  int64_t largest = 0;
  for (int a = 0; a < arrays; ++a) {
    if (size - pos < 3) return -1;
    const int type = p[pos] & 0x3F;
    const size_t count = size_t{p[pos + 1]} << 8 | p[pos + 2];
    pos += 3;
    for (size_t n = 0; n < count; ++n) {
      if (size - pos < 2) return -1;
      const size_t length = size_t{p[pos]} << 8 | p[pos + 1];
      pos += 2;
      if (length > size - pos) return -1;
      if (type == 33) {
        const int64_t picture = SpsPicture(p + pos, length);
        if (picture < 0) return -1;
        largest = std::max(largest, picture);
      }
      pos += length;
    }
  }
  return largest;
}

// Walks the boxes of [begin, end) down meta > iprp > ipco to every hvcC.
int64_t Walk(const uint8_t* data, size_t begin, size_t end, int depth) {
  int64_t largest = 0;
  size_t pos = begin;
  while (end - pos >= 8) {
    uint64_t boxSize = uint64_t{data[pos]} << 24 | uint64_t{data[pos + 1]} << 16 | uint64_t{data[pos + 2]} << 8 |
                       data[pos + 3];
    const uint8_t* type = data + pos + 4;
    size_t header = 8;
    if (boxSize == 1) {
      if (end - pos < 16) break;
      boxSize = 0;
      for (int i = 0; i < 8; ++i) boxSize = boxSize << 8 | data[pos + 8 + i];
      header = 16;
    } else if (boxSize == 0) {
      boxSize = end - pos;
    }
    if (boxSize < header || boxSize > end - pos) break;  // the rest is not boxes; libheif judges it
    const size_t bodyBegin = pos + header, bodyEnd = pos + static_cast<size_t>(boxSize);
    int64_t found = 0;
    if (std::memcmp(type, "hvcC", 4) == 0) {
      found = HvcCPicture(data + bodyBegin, bodyEnd - bodyBegin);
    } else if (depth < 3 && std::memcmp(type, "meta", 4) == 0 && bodyEnd - bodyBegin >= 4) {
      found = Walk(data, bodyBegin + 4, bodyEnd, depth + 1);  // a full box: version and flags first
    } else if (depth < 3 && (std::memcmp(type, "iprp", 4) == 0 || std::memcmp(type, "ipco", 4) == 0)) {
      found = Walk(data, bodyBegin, bodyEnd, depth + 1);
    }
    if (found < 0) return -1;
    largest = std::max(largest, found);
    pos = bodyEnd;
  }
  return largest;
}

}  // namespace

int64_t LargestHevcPicture(const uint8_t* data, size_t size) {
  if (!data) return 0;
  return Walk(data, 0, size, 0);
}

}  // namespace corvelle
