/*
 * Draws from a single Mersenne Twister, created on first use and shared without a lock; until
 * seeded, it repeats the standard library's default sequence.
 */
#include "base/Random.h"

#include <chrono>
#include <random>

namespace corvelle {
namespace {
std::mt19937& Generator() {
  static std::mt19937 generator;
  return generator;
}
}  // namespace

void Randomize() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Keeps the low 32 bits of the microsecond count.
  RandSeed(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
}

void RandSeed(uint32_t seed) {
  Generator().seed(seed);
}

int32_t Random(int32_t bound) {
  if (bound <= 0) return 0;
  return std::uniform_int_distribution<int32_t>(0, bound - 1)(Generator());
}

}  // namespace corvelle
