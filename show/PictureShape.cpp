/*
 * Tells a picture's shape from its leading bytes. HeaderShape picks the format by signature, that
 * format's reader finds the stored width and height, and ShapeOfPicture applies the Exif
 * orientation before comparing them. Data without readable dimensions gives Unknown, which
 * MonitorTakesPicture lets onto any monitor.
 */
#include "show/PictureShape.h"

#include "imaging/formats/ExifOrientation.h"

namespace corvelle {
namespace {

uint32_t BigEndian16(const uint8_t* p) {
  return uint32_t{p[0]} << 8 | p[1];
}

uint32_t BigEndian32(const uint8_t* p) {
  return BigEndian16(p) << 16 | BigEndian16(p + 2);
}

// A start-of-frame marker: C0 to CF but for DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameMarker(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

TPictureShape JpegShape(const uint8_t* data, size_t size) {
  size_t at = 2;  // after SOI
  // Each pass starts at a segment's 0xFF byte and needs four bytes: the marker and its length.
  while (at + 4 <= size) {
    if (data[at] != 0xFF) return TPictureShape::Unknown;
    const uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte
      // Moves one byte only, as the second 0xFF may itself begin the marker: FF FF C0 is next read
      // as FF C0.
      ++at;
      continue;
    }
    // Markers without a length; a scan before any frame header is damage.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return TPictureShape::Unknown;
    const size_t length = BigEndian16(data + at + 2);
    if (length < 2) return TPictureShape::Unknown;
    if (IsFrameMarker(marker)) {
      // Height and width follow the marker, the length and a precision byte; the last byte read is
      // at + 8.
      if (length < 7 || at + 9 > size) return TPictureShape::Unknown;
      const auto height = static_cast<int32_t>(BigEndian16(data + at + 5));
      const auto width = static_cast<int32_t>(BigEndian16(data + at + 7));
      return ShapeOfPicture(width, height, JpegExifOrientation(data, size));
    }
    // The length counts its own two bytes but not the marker's: a length of 16 moves on by 18.
    at += 2 + length;
  }
  return TPictureShape::Unknown;
}

TPictureShape PngShape(const uint8_t* data, size_t size) {
  // Signature, then the IHDR chunk: length, type, width, height.
  if (size < 24 || data[12] != 'I' || data[13] != 'H' || data[14] != 'D' || data[15] != 'R')
    return TPictureShape::Unknown;
  const uint32_t width = BigEndian32(data + 16), height = BigEndian32(data + 20);
  // Larger values would turn negative in the signed casts below.
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return TPictureShape::Unknown;
  return ShapeOfPicture(static_cast<int32_t>(width), static_cast<int32_t>(height), PngExifOrientation(data, size));
}

}  // namespace

TPictureShape ShapeOfPicture(int32_t width, int32_t height, int orientation) {
  if (width <= 0 || height <= 0) return TPictureShape::Unknown;
  // A stored 4000 x 3000 picture whose orientation swaps the sides counts as 3000 x 4000, so
  // Portrait.
  if (OrientationSwapsSides(orientation)) {
    const int32_t w = width;
    width = height;
    height = w;
  }
  if (width == height) return TPictureShape::Square;
  return width > height ? TPictureShape::Landscape : TPictureShape::Portrait;
}

TPictureShape HeaderShape(const uint8_t* data, size_t size) {
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return JpegShape(data, size);
  if (size >= 8) {
    bool png = true;
    for (size_t i = 0; i < 8; ++i) png = png && data[i] == kPng[i];
    if (png) return PngShape(data, size);
  }
  return TPictureShape::Unknown;
}

bool MonitorTakesPicture(int32_t monitorWidth, int32_t monitorHeight, TPictureShape picture, int refused) {
  // Enough refusals let any shape through, so a library of one shape can still fill a monitor of
  // the other.
  if (refused >= kShapeCandidates || monitorWidth == monitorHeight) return true;
  if (picture == TPictureShape::Unknown || picture == TPictureShape::Square) return true;
  return (picture == TPictureShape::Portrait) == (monitorHeight > monitorWidth);
}

}  // namespace corvelle
