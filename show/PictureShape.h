// Which way round a photograph stands, read from its file's header before it is decoded, and
// whether a monitor takes it: a monitor taller than wide prefers portrait pictures, a wider
// one landscape pictures, for a few candidates of each change.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvelle {

enum class TPictureShape { Unknown, Portrait, Landscape, Square };

// The shape of a width x height picture as shown, after its EXIF orientation (5 to 8 swap
// the sides); Unknown for a size that is not positive.
TPictureShape ShapeOfPicture(int32_t width, int32_t height, int orientation);

// The shape of a JPEG (its first frame header) or PNG (its IHDR) file with its EXIF
// orientation; Unknown for any other kind, or a header that is damaged or missing.
TPictureShape HeaderShape(const uint8_t* data, size_t size);

// Refused candidates per change, at most: a folder of one kind still shows.
inline constexpr int kShapeCandidates = 3;

// Whether a monitor of the given size shows a picture of this shape, after `refused`
// candidates of this change were passed over: a square monitor, a picture of unknown or
// square shape, or one of the monitor's own shape, always; any once kShapeCandidates were
// refused.
bool MonitorTakesPicture(int32_t monitorWidth, int32_t monitorHeight, TPictureShape picture, int refused);

}  // namespace corvelle
