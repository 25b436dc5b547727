// The EXIF orientation reader over any bytes: as a whole JPEG file and as the TIFF body of an
// EXIF block. Whatever it reads, the answer is one of the eight orientations.
#include <cstdlib>

#include "imaging/formats/ExifOrientation.h"
#include "tests/fuzz/FuzzTarget.h"

CORVELLE_FUZZ_TARGET(exif_orientation) {
  using namespace corvelle;
  for (const int orientation : {JpegExifOrientation(data, size), TiffOrientation(data, size)})
    if (orientation < 1 || orientation > 8) std::abort();
}
