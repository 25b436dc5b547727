#include "imaging/formats/ExifOrientation.h"

#include <cstring>

namespace corvelle {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;

class TReader {
 public:
  TReader(const uint8_t* data, size_t size, bool bigEndian) : data_(data), size_(size), bigEndian_(bigEndian) {}
  bool Has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }
  uint16_t U16(size_t offset) const {
    const uint8_t a = data_[offset], b = data_[offset + 1];
    return bigEndian_ ? static_cast<uint16_t>(a << 8 | b) : static_cast<uint16_t>(b << 8 | a);
  }
  uint32_t U32(size_t offset) const {
    const uint32_t hi = U16(offset), lo = U16(offset + 2);
    return bigEndian_ ? (hi << 16 | lo) : (lo << 16 | hi);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  bool bigEndian_;
};

}  // namespace

int TiffOrientation(const uint8_t* data, size_t size) {
  if (!data || size < 8) return kOrientationUpright;
  bool bigEndian;
  if (data[0] == 'I' && data[1] == 'I')
    bigEndian = false;
  else if (data[0] == 'M' && data[1] == 'M')
    bigEndian = true;
  else
    return kOrientationUpright;
  const TReader in(data, size, bigEndian);
  if (in.U16(2) != 42) return kOrientationUpright;
  const size_t directory = in.U32(4);
  if (!in.Has(directory, 2)) return kOrientationUpright;
  const size_t entries = in.U16(directory);
  for (size_t i = 0; i < entries; ++i) {
    const size_t entry = directory + 2 + i * 12;
    if (!in.Has(entry, 12)) break;
    if (in.U16(entry) != kOrientationTag) continue;
    // A SHORT with one value sits in the first two bytes of the value field.
    if (in.U16(entry + 2) != kTypeShort || in.U32(entry + 4) < 1) return kOrientationUpright;
    const int value = in.U16(entry + 8);
    return value >= 1 && value <= 8 ? value : kOrientationUpright;
  }
  return kOrientationUpright;
}

int JpegExifOrientation(const uint8_t* data, size_t size) {
  if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return kOrientationUpright;
  size_t pos = 2;
  while (pos + 1 < size) {
    if (data[pos] != 0xFF) return kOrientationUpright;  // not where a marker must be
    // Any number of 0xFF fill bytes may come before a marker code.
    while (pos < size && data[pos] == 0xFF) ++pos;
    if (pos >= size) break;
    const uint8_t marker = data[pos++];
    if (marker == 0xD9 || marker == 0xDA) break;                         // end of image, start of scan: no more headers
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a length
    if (size - pos < 2) break;
    const size_t length = static_cast<size_t>(data[pos]) << 8 | data[pos + 1];
    if (length < 2 || length > size - pos) break;
    const uint8_t* body = data + pos + 2;
    const size_t bodySize = length - 2;
    if (marker == 0xE1 && bodySize >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0)
      return TiffOrientation(body + 6, bodySize - 6);
    pos += length;
  }
  return kOrientationUpright;
}

int PngExifOrientation(const uint8_t* data, size_t size) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (!data || size < 8 || std::memcmp(data, kSignature, 8) != 0) return kOrientationUpright;
  size_t pos = 8;
  // Each chunk: a 4-byte big-endian length, a 4-byte type, the data, a 4-byte CRC.
  while (size - pos >= 12) {
    const size_t length = static_cast<size_t>(data[pos]) << 24 | static_cast<size_t>(data[pos + 1]) << 16 |
                          static_cast<size_t>(data[pos + 2]) << 8 | data[pos + 3];
    const uint8_t* type = data + pos + 4;
    if (length > size - pos - 12) break;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
    if (std::memcmp(type, "eXIf", 4) == 0) return TiffOrientation(data + pos + 8, length);
    pos += 12 + length;
  }
  return kOrientationUpright;
}

}  // namespace corvelle
