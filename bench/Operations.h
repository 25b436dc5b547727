// The benchmarks of the table, registered in the order of its rows.
#pragma once

#include "bench/BenchTable.h"
#include "imaging/FastDIB.h"

namespace corvelle::bench {

// Each pixel operation at every screen size, with its pixman anchor.
void AddOperations();
// Each kind of whole frame of the show at every screen size.
void AddFrames();
// A user's photographs of 12 and 48 megapixels from file to screen at every screen size.
void AddOwnPhotos();
void AddLibrary();

// The built-in mask `name` prepared to the screen, as TMaskEff prepares it.
void PreparedMask(const TScreen& screen, const char* name, TFastDIB& mask);

}  // namespace corvelle::bench
