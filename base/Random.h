// The program's pseudo-random generator: seeded once from the time of day, giving uniform
// integers below a bound.
#pragma once

#include <cstdint>

namespace corvelle {

void Randomize();
void RandSeed(uint32_t seed);
// Uniform in 0 .. bound - 1; 0 when bound is 0 or less.
int32_t Random(int32_t bound);

}  // namespace corvelle
