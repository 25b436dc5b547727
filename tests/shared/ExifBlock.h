// EXIF blocks made to measure for tests: a TIFF structure with ASCII values in its image
// directory and in an EXIF directory, in either byte order, and the same block carried by a
// JPEG, PNG or WebP file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace corvelle::testutil {

struct TExifAscii {
  uint16_t Tag;
  std::string Text;  // written with its NUL
};

class TExifBuilder {
 public:
  explicit TExifBuilder(bool bigEndian = false) : big_(bigEndian) {}
  TExifBuilder& Image(uint16_t tag, std::string text) {
    image_.push_back({tag, std::move(text)});
    return *this;
  }
  TExifBuilder& Exif(uint16_t tag, std::string text) {
    exif_.push_back({tag, std::move(text)});
    return *this;
  }
  // Without the image directory's pointer to the EXIF directory (which is still written).
  TExifBuilder& WithoutExifPointer() {
    pointer_ = false;
    return *this;
  }

  // The TIFF structure: header, image directory, EXIF directory, then the values' texts.
  std::vector<uint8_t> Tiff() const {
    std::vector<uint8_t> t;
    t.push_back(big_ ? 'M' : 'I');
    t.push_back(big_ ? 'M' : 'I');
    U16(t, 42);
    U32(t, 8);
    const size_t imageEntries = image_.size() + (pointer_ ? 1 : 0);
    const size_t imageSize = 2 + 12 * imageEntries + 4, exifSize = 2 + 12 * exif_.size() + 4;
    const size_t exifAt = 8 + imageSize;
    size_t textAt = exifAt + exifSize;
    std::vector<uint8_t> texts;
    const auto entry = [&](const TExifAscii& v) {
      const size_t count = v.Text.size() + 1;
      U16(t, v.Tag), U16(t, 2), U32(t, static_cast<uint32_t>(count));
      if (count <= 4) {
        std::string inline_ = v.Text;
        inline_.resize(4, '\0');
        t.insert(t.end(), inline_.begin(), inline_.end());
      } else {
        U32(t, static_cast<uint32_t>(textAt + texts.size()));
        texts.insert(texts.end(), v.Text.begin(), v.Text.end());
        texts.push_back(0);
      }
    };
    U16(t, static_cast<uint16_t>(imageEntries));
    for (const auto& v : image_) entry(v);
    if (pointer_) U16(t, 0x8769), U16(t, 4), U32(t, 1), U32(t, static_cast<uint32_t>(exifAt));
    U32(t, 0);
    U16(t, static_cast<uint16_t>(exif_.size()));
    for (const auto& v : exif_) entry(v);
    U32(t, 0);
    t.insert(t.end(), texts.begin(), texts.end());
    return t;
  }

 private:
  void U16(std::vector<uint8_t>& v, uint16_t x) const {
    if (big_)
      v.insert(v.end(), {uint8_t(x >> 8), uint8_t(x)});
    else
      v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)});
  }
  void U32(std::vector<uint8_t>& v, uint32_t x) const {
    if (big_) {
      U16(v, uint16_t(x >> 16));
      U16(v, uint16_t(x));
    } else {
      U16(v, uint16_t(x));
      U16(v, uint16_t(x >> 16));
    }
  }

  bool big_;
  bool pointer_ = true;
  std::vector<TExifAscii> image_, exif_;
};

// `jpeg` (a whole file) with an EXIF APP1 segment carrying `tiff` right after its SOI.
inline std::vector<uint8_t> JpegWithExif(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& tiff) {
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  const size_t length = 2 + 6 + tiff.size();
  out.insert(out.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)});
  out.insert(out.end(), {'E', 'x', 'i', 'f', 0, 0});
  out.insert(out.end(), tiff.begin(), tiff.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// The headers of a PNG file with an eXIf chunk (its CRC not checked by the reader) and IEND.
inline std::vector<uint8_t> PngWithExif(const std::vector<uint8_t>& tiff) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
    const size_t n = data.size();
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), 4, 0);
  };
  chunk("IHDR", std::vector<uint8_t>(13, 1));
  chunk("eXIf", tiff);
  chunk("IEND", {});
  return out;
}

// A WebP file's RIFF structure with an odd-sized chunk first (its padding byte after it) and
// an EXIF chunk, the JPEG segment's "Exif\0\0" before the TIFF structure when asked for.
inline std::vector<uint8_t> WebpWithExif(const std::vector<uint8_t>& tiff, bool exifPrefix) {
  std::vector<uint8_t> body = {'W', 'E', 'B', 'P'};
  const auto chunk = [&](const char* type, std::vector<uint8_t> data) {
    const size_t n = data.size();
    body.insert(body.end(), type, type + 4);
    body.insert(body.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    body.insert(body.end(), data.begin(), data.end());
    if (n & 1) body.push_back(0);
  };
  chunk("VP8X", std::vector<uint8_t>(9, 0));
  std::vector<uint8_t> exif;
  if (exifPrefix) exif = {'E', 'x', 'i', 'f', 0, 0};
  exif.insert(exif.end(), tiff.begin(), tiff.end());
  chunk("EXIF", exif);
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  const size_t n = body.size();
  out.insert(out.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace corvelle::testutil
