#include "imaging/formats/HevcSize.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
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
  b.U(4);                             // sps_video_parameter_set_id
  const uint32_t subLayers = b.U(3);  // sps_max_sub_layers_minus1
  b.U(1);                             // sps_temporal_id_nesting_flag
  b.Skip(96);                         // general profile, tier and level
  bool profile[8] = {}, level[8] = {};
  for (uint32_t i = 0; i < subLayers; ++i) profile[i] = b.U(1), level[i] = b.U(1);
  if (subLayers > 0)
    for (uint32_t i = subLayers; i < 8; ++i) b.U(2);
  for (uint32_t i = 0; i < subLayers; ++i) {
    if (profile[i]) b.Skip(88);
    if (level[i]) b.Skip(8);
  }
  b.Ue();                   // sps_seq_parameter_set_id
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
    const size_t count = size_t{p[pos + 1]} << 8 | p[pos + 2];
    pos += 3;
    for (size_t n = 0; n < count; ++n) {
      if (size - pos < 2) return -1;
      const size_t length = size_t{p[pos]} << 8 | p[pos + 1];
      pos += 2;
      if (length > size - pos) return -1;
      // Every unit goes to the decoder whatever its array says: its own header tells an SPS.
      if (length >= 2 && (p[pos] >> 1 & 0x3F) == 33) {
        const int64_t picture = SpsPicture(p + pos, length);
        if (picture < 0) return -1;
        largest = std::max(largest, picture);
      }
      pos += length;
    }
  }
  return largest;
}

// The boxes of a file that say where its HEVC parameter sets are.
struct TBoxes {
  std::vector<std::pair<size_t, size_t>> hvcC;  // bodies, [begin, end)
  std::pair<size_t, size_t> iinf{0, 0}, iloc{0, 0}, idat{0, 0};
};

// Walks the boxes of [begin, end) down meta > iprp > ipco.
void Walk(const uint8_t* data, size_t begin, size_t end, int depth, TBoxes& boxes) {
  size_t pos = begin;
  while (end - pos >= 8) {
    uint64_t boxSize =
        uint64_t{data[pos]} << 24 | uint64_t{data[pos + 1]} << 16 | uint64_t{data[pos + 2]} << 8 | data[pos + 3];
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
    const auto is = [type](const char* t) { return std::memcmp(type, t, 4) == 0; };
    if (is("hvcC")) {
      boxes.hvcC.emplace_back(bodyBegin, bodyEnd);
    } else if (depth == 1 && is("iinf")) {
      boxes.iinf = {bodyBegin, bodyEnd};
    } else if (depth == 1 && is("iloc")) {
      boxes.iloc = {bodyBegin, bodyEnd};
    } else if (depth == 1 && is("idat")) {
      boxes.idat = {bodyBegin, bodyEnd};
    } else if (depth == 0 && is("meta") && bodyEnd - bodyBegin >= 4) {
      Walk(data, bodyBegin + 4, bodyEnd, depth + 1, boxes);  // a full box: version and flags first
    } else if (depth >= 1 && depth < 3 && (is("iprp") || is("ipco"))) {
      Walk(data, bodyBegin, bodyEnd, depth + 1, boxes);
    }
    pos = bodyEnd;
  }
}

// Big-endian reads of 0 to 8 bytes inside [pos, end); past the end they fail.
class TReader {
 public:
  TReader(const uint8_t* data, size_t pos, size_t end) : data_(data), pos_(pos), end_(end) {}
  bool Ok() const { return ok_; }
  uint64_t U(size_t bytes) {
    if (!ok_ || end_ - pos_ < bytes) {
      ok_ = false;
      return 0;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v = v << 8 | data_[pos_ + i];
    pos_ += bytes;
    return v;
  }
  size_t Pos() const { return pos_; }
  void Seek(size_t pos) { pos_ = pos <= end_ ? pos : end_; }

 private:
  const uint8_t* data_;
  size_t pos_, end_;
  bool ok_ = true;
};

constexpr uint32_t kHvc1 = 0x68766331, kGrid = 0x67726964, kIovl = 0x696F766C;

// The ids and types of the items that declare a picture size in their data: hvc1 (HEVC coded
// pictures: the tiles, the image, its alpha), grid and iovl (pictures made of others, whose
// canvas libheif allocates at the size their data says).
std::vector<std::pair<uint32_t, uint32_t>> SizedItems(const uint8_t* data, std::pair<size_t, size_t> iinf) {
  std::vector<std::pair<uint32_t, uint32_t>> ids;
  TReader r(data, iinf.first, iinf.second);
  const uint64_t version = r.U(1);
  r.U(3);
  const uint64_t count = r.U(version == 0 ? 2 : 4);
  for (uint64_t i = 0; i < count && r.Ok(); ++i) {
    const size_t start = r.Pos();
    const uint64_t size = r.U(4);
    if (!r.Ok() || size < 12 || r.U(4) != 0x696E6665) break;  // "infe"
    const uint64_t infeVersion = r.U(1);
    r.U(3);
    if (infeVersion >= 2) {
      const uint64_t id = r.U(infeVersion == 2 ? 2 : 4);
      r.U(2);  // item_protection_index
      const uint64_t type = r.U(4);
      if (r.Ok() && (type == kHvc1 || type == kGrid || type == kIovl))
        ids.emplace_back(static_cast<uint32_t>(id), static_cast<uint32_t>(type));
    }
    r.Seek(start + static_cast<size_t>(std::min<uint64_t>(size, SIZE_MAX / 2)));
  }
  return ids;
}

// The canvas of a grid or overlay description: width and height of 16 bits, or of 32 when
// bit 0 of its flags is set, after 2 bytes (grid: rows and columns) or 8 (overlay: the fill
// colour) that follow version and flags.
int64_t CanvasPicture(const std::vector<uint8_t>& item, bool grid) {
  if (item.size() < 2) return 0;
  const size_t fieldBytes = item[1] & 1 ? 4 : 2, at = 2 + (grid ? 2 : 8);
  if (item.size() < at + 2 * fieldBytes) return 0;
  TReader r(item.data(), at, item.size());
  const int64_t width = static_cast<int64_t>(r.U(fieldBytes)), height = static_cast<int64_t>(r.U(fieldBytes));
  return width * height;
}

// Width times height of the largest picture the data of the items declare: each SPS carried
// inside an HEVC item (length-prefixed NAL units, as libheif hands them to the decoder; SPS
// that cannot be read are the decoder's to refuse) and each grid or overlay canvas.
int64_t ItemPictures(const uint8_t* data, size_t size, const TBoxes& boxes,
                     const std::vector<std::pair<uint32_t, uint32_t>>& ids) {
  int64_t largest = 0;
  TReader r(data, boxes.iloc.first, boxes.iloc.second);
  const uint64_t version = r.U(1);
  r.U(3);
  const uint64_t sizes = r.U(1), more = r.U(1);
  const size_t offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = more >> 4,
               indexSize = version >= 1 ? (more & 15) : 0;
  const uint64_t count = r.U(version < 2 ? 2 : 4);
  for (uint64_t i = 0; i < count && r.Ok(); ++i) {
    const uint64_t id = r.U(version < 2 ? 2 : 4);
    const uint64_t method = version >= 1 ? (r.U(2) & 15) : 0;
    r.U(2);  // data_reference_index
    const uint64_t base = r.U(baseSize);
    const uint64_t extents = r.U(2);
    std::vector<uint8_t> item;
    for (uint64_t e = 0; e < extents && r.Ok(); ++e) {
      r.U(indexSize);
      const uint64_t offset = r.U(offsetSize), length = r.U(lengthSize);
      // In the file, or counted from the idat box's data: libheif reads on past its end, as
      // far as the file goes.
      const size_t areaBegin = method == 1 ? boxes.idat.first : 0, areaEnd = size;
      if (method > 1 || base > areaEnd - areaBegin || offset > areaEnd - areaBegin - base) continue;
      const size_t from = areaBegin + static_cast<size_t>(base + offset);
      const size_t to =
          from + static_cast<size_t>(std::min<uint64_t>(length ? length : areaEnd - from, areaEnd - from));
      if (std::any_of(ids.begin(), ids.end(), [id](const auto& t) { return t.first == id; }))
        item.insert(item.end(), data + from, data + to);
    }
    uint32_t type = 0;
    for (const auto& t : ids)
      if (t.first == id) type = t.second;
    if (type == kGrid || type == kIovl) {
      largest = std::max(largest, CanvasPicture(item, type == kGrid));
      continue;
    }
    for (size_t pos = 0; item.size() - pos >= 6;) {
      const size_t length =
          size_t{item[pos]} << 24 | size_t{item[pos + 1]} << 16 | size_t{item[pos + 2]} << 8 | item[pos + 3];
      pos += 4;
      if (length > item.size() - pos) break;
      if (length >= 2 && (item[pos] >> 1 & 0x3F) == 33)
        largest = std::max(largest, SpsPicture(item.data() + pos, length));
      pos += length;
    }
  }
  return largest;
}

}  // namespace

int64_t LargestHevcPicture(const uint8_t* data, size_t size) {
  if (!data) return 0;
  TBoxes boxes;
  Walk(data, 0, size, 0, boxes);
  int64_t largest = 0;
  for (const auto& [begin, end] : boxes.hvcC) {
    const int64_t picture = HvcCPicture(data + begin, end - begin);
    if (picture < 0) return -1;
    largest = std::max(largest, picture);
  }
  if (boxes.iinf.second > boxes.iinf.first && boxes.iloc.second > boxes.iloc.first)
    largest = std::max(largest, ItemPictures(data, size, boxes, SizedItems(data, boxes.iinf)));
  return largest;
}

}  // namespace corvelle
