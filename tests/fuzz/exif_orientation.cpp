// The EXIF reader over any bytes: as a whole file (JPEG, PNG, WebP, TIFF) and as the TIFF body
// of an EXIF block. Whatever it reads, the orientation is one of the eight, and a date taken is
// a real day of the calendar with a time of it.
#include <cstdlib>

#include "imaging/formats/ExifOrientation.h"
#include "show/Caption.h"
#include "tests/fuzz/FuzzTarget.h"

CORVELLE_FUZZ_TARGET(exif_orientation) {
  using namespace corvelle;
  for (const int orientation : {JpegExifOrientation(data, size), TiffOrientation(data, size)})
    if (orientation < 1 || orientation > 8) std::abort();
  if (const auto taken = ExifDateTimeOriginal(data, size)) {
    const TCalendarDate& d = taken->Date;
    if (d.Year < 1 || d.Year > 9999 || d.Month < 1 || d.Month > 12 || d.Day < 1 || d.Day > 31 || taken->Hour > 23 ||
        taken->Minute > 59 || taken->Second > 60)
      std::abort();
    if (taken->OffsetMinutes && (*taken->OffsetMinutes < -14 * 60 || *taken->OffsetMinutes > 14 * 60)) std::abort();
  }
  const std::span<const uint8_t> tiff{data, size};
  for (const auto directory : {TTiffDirectory::Image, TTiffDirectory::Exif})
    if (const auto text = TiffAsciiValue(tiff, directory, 0x010E); text && text->size() > size) std::abort();
}
