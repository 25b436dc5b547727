// The EXIF orientation of a photograph: how the camera held it, as tag 0x0112 of the first
// image directory of the EXIF block; and the block's other values (the date a photograph was
// taken, its title) for whoever shows them. Every read is checked against the bytes at hand,
// since the file comes from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace corvelle {

// 1 upright, 2 mirrored left to right, 3 turned by 180 degrees, 4 mirrored top to bottom,
// 5 mirrored along the main diagonal, 6 to be turned 90 degrees clockwise to stand upright,
// 7 mirrored along the other diagonal, 8 to be turned 90 degrees counter-clockwise.
inline constexpr int kOrientationUpright = 1;

// The orientation in a TIFF structure (the body of an EXIF block after "Exif\0\0"); 1 when
// it has none, or a value outside 1 to 8, or is damaged.
int TiffOrientation(const uint8_t* data, size_t size);

// The orientation in a JPEG file's first EXIF APP1 segment before its first scan; 1 when
// there is none or it cannot be read.
int JpegExifOrientation(const uint8_t* data, size_t size);

// The orientation in a PNG file's eXIf chunk before its image data; 1 when there is none or
// it cannot be read.
int PngExifOrientation(const uint8_t* data, size_t size);

// True for the orientations that swap width and height (5 to 8).
inline bool OrientationSwapsSides(int orientation) {
  return orientation >= 5 && orientation <= 8;
}

// The TIFF structure of a file's EXIF block, where the orientation is read from: a JPEG's
// first EXIF APP1 segment, a PNG's eXIf chunk, a WebP's EXIF chunk, or a TIFF file itself
// (told by the file's first bytes). Empty when there is none.
std::span<const uint8_t> JpegExifTiff(const uint8_t* data, size_t size);
std::span<const uint8_t> PngExifTiff(const uint8_t* data, size_t size);
std::span<const uint8_t> WebpExifTiff(const uint8_t* data, size_t size);
std::span<const uint8_t> FileExifTiff(const uint8_t* data, size_t size);

// The directories of a TIFF structure that values are read from: the first image directory,
// and the EXIF directory that its tag 0x8769 points to.
enum class TTiffDirectory { Image, Exif };

// An ASCII value (type 2) of a TIFF structure, up to its first NUL; none when the tag is
// missing, of another type, or lies outside the bytes.
std::optional<std::string> TiffAsciiValue(std::span<const uint8_t> tiff, TTiffDirectory directory, uint16_t tag);

}  // namespace corvelle
