#include "imaging/formats/ExifOrientation.h"

#include <cstring>
#include <utility>

namespace corvelle {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kExifDirectoryTag = 0x8769;
constexpr uint16_t kTypeAscii = 2;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeIfd = 13;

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
  const uint8_t* At(size_t offset) const { return data_ + offset; }

 private:
  const uint8_t* data_;
  size_t size_;
  bool bigEndian_;
};

// A TIFF structure's reader and the offset of its first image directory; none when the
// header is not a TIFF one.
std::optional<std::pair<TReader, size_t>> OpenTiff(const uint8_t* data, size_t size) {
  if (!data || size < 8) return std::nullopt;
  bool bigEndian;
  if (data[0] == 'I' && data[1] == 'I')
    bigEndian = false;
  else if (data[0] == 'M' && data[1] == 'M')
    bigEndian = true;
  else
    return std::nullopt;
  const TReader in(data, size, bigEndian);
  if (in.U16(2) != 42) return std::nullopt;
  return std::pair{in, size_t{in.U32(4)}};
}

// The offset of the first 12-byte entry of `tag` in the directory at `directory`; none when
// the directory has none before its entries run out of the bytes.
std::optional<size_t> FindEntry(const TReader& in, size_t directory, uint16_t tag) {
  if (!in.Has(directory, 2)) return std::nullopt;
  const size_t entries = in.U16(directory);
  for (size_t i = 0; i < entries; ++i) {
    const size_t entry = directory + 2 + i * 12;
    if (!in.Has(entry, 12)) break;
    if (in.U16(entry) == tag) return entry;
  }
  return std::nullopt;
}

}  // namespace

int TiffOrientation(const uint8_t* data, size_t size) {
  const auto tiff = OpenTiff(data, size);
  if (!tiff) return kOrientationUpright;
  const auto& [in, directory] = *tiff;
  const auto entry = FindEntry(in, directory, kOrientationTag);
  if (!entry) return kOrientationUpright;
  // A SHORT with one value sits in the first two bytes of the value field.
  if (in.U16(*entry + 2) != kTypeShort || in.U32(*entry + 4) < 1) return kOrientationUpright;
  const int value = in.U16(*entry + 8);
  return value >= 1 && value <= 8 ? value : kOrientationUpright;
}

std::span<const uint8_t> JpegExifTiff(const uint8_t* data, size_t size) {
  if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return {};
  size_t pos = 2;
  while (pos + 1 < size) {
    if (data[pos] != 0xFF) return {};  // not where a marker must be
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
    if (marker == 0xE1 && bodySize >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0) return {body + 6, bodySize - 6};
    pos += length;
  }
  return {};
}

int JpegExifOrientation(const uint8_t* data, size_t size) {
  const auto tiff = JpegExifTiff(data, size);
  return tiff.empty() ? kOrientationUpright : TiffOrientation(tiff.data(), tiff.size());
}

std::span<const uint8_t> PngExifTiff(const uint8_t* data, size_t size) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (!data || size < 8 || std::memcmp(data, kSignature, 8) != 0) return {};
  size_t pos = 8;
  // Each chunk: a 4-byte big-endian length, a 4-byte type, the data, a 4-byte CRC.
  while (size - pos >= 12) {
    const size_t length = static_cast<size_t>(data[pos]) << 24 | static_cast<size_t>(data[pos + 1]) << 16 |
                          static_cast<size_t>(data[pos + 2]) << 8 | data[pos + 3];
    const uint8_t* type = data + pos + 4;
    if (length > size - pos - 12) break;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
    if (std::memcmp(type, "eXIf", 4) == 0) return {data + pos + 8, length};
    pos += 12 + length;
  }
  return {};
}

int PngExifOrientation(const uint8_t* data, size_t size) {
  const auto tiff = PngExifTiff(data, size);
  return tiff.empty() ? kOrientationUpright : TiffOrientation(tiff.data(), tiff.size());
}

std::span<const uint8_t> WebpExifTiff(const uint8_t* data, size_t size) {
  if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBP", 4) != 0) return {};
  size_t pos = 12;
  // Each chunk: a 4-byte type, a 4-byte little-endian length, the data padded to an even size.
  while (size - pos >= 8) {
    const size_t length = static_cast<size_t>(data[pos + 4]) | static_cast<size_t>(data[pos + 5]) << 8 |
                          static_cast<size_t>(data[pos + 6]) << 16 | static_cast<size_t>(data[pos + 7]) << 24;
    if (length > size - pos - 8) break;
    if (std::memcmp(data + pos, "EXIF", 4) == 0) {
      std::span<const uint8_t> body{data + pos + 8, length};
      // Some writers keep the JPEG segment's "Exif\0\0" before the TIFF structure.
      if (body.size() >= 6 && std::memcmp(body.data(), "Exif\0\0", 6) == 0) body = body.subspan(6);
      return body;
    }
    pos += 8 + length + (length & 1);
    if (pos > size) break;
  }
  return {};
}

std::span<const uint8_t> FileExifTiff(const uint8_t* data, size_t size) {
  if (OpenTiff(data, size)) return {data, size};
  if (auto tiff = JpegExifTiff(data, size); !tiff.empty()) return tiff;
  if (auto tiff = PngExifTiff(data, size); !tiff.empty()) return tiff;
  return WebpExifTiff(data, size);
}

std::optional<std::string> TiffAsciiValue(std::span<const uint8_t> bytes, TTiffDirectory directory, uint16_t tag) {
  const auto tiff = OpenTiff(bytes.data(), bytes.size());
  if (!tiff) return std::nullopt;
  const auto& [in, first] = *tiff;
  size_t where = first;
  if (directory == TTiffDirectory::Exif) {
    const auto pointer = FindEntry(in, first, kExifDirectoryTag);
    if (!pointer) return std::nullopt;
    const uint16_t type = in.U16(*pointer + 2);
    if ((type != kTypeLong && type != kTypeIfd) || in.U32(*pointer + 4) != 1) return std::nullopt;
    where = in.U32(*pointer + 8);
  }
  const auto entry = FindEntry(in, where, tag);
  if (!entry || in.U16(*entry + 2) != kTypeAscii) return std::nullopt;
  const size_t count = in.U32(*entry + 4);
  // Up to four bytes sit in the value field itself, longer values where it points.
  const size_t at = count <= 4 ? *entry + 8 : size_t{in.U32(*entry + 8)};
  if (!in.Has(at, count)) return std::nullopt;
  const char* text = reinterpret_cast<const char*>(in.At(at));
  const void* end = std::memchr(text, 0, count);
  return std::string(text, end ? static_cast<size_t>(static_cast<const char*>(end) - text) : count);
}

}  // namespace corvelle
