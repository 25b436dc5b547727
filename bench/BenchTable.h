// The table that `make bench` prints: one row per operation and screen size, with our time,
// the scalar references' time and the anchors measured in the same run (memcpy of one
// 32-bit frame of that size, and pixman's closest operation).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "imaging/FastDIB.h"
#include "imaging/Kernels.h"

namespace corvelle::bench {

struct TScreen {
  int32_t Width, Height;
  std::string Name() const { return std::to_string(Width) + "x" + std::to_string(Height); }
};
inline const TScreen kScreens[] = {{1920, 1080}, {3840, 2160}};

using TBody = std::function<void(benchmark::State&)>;

// The kernel set of the "ours" benchmarks: the best one unless the command line asks for
// another (--corvelle_kernels=sse2 shows the paths of processors without AVX2).
void SetOursKernelSet(TKernelSet set);

// Registers "<label>/<screen>/ours" (the fastest kernel set, or the one asked for), ".../reference" (the same body
// with the scalar references) and, when given, ".../pixman", and adds the row to the table.
void AddRow(const std::string& section, const std::string& label, const TScreen& screen, const TBody& ours,
            const TBody& pixman);
// Registers "threads/<screen>/<n>": a body drawing with a pool of n threads, in the ours
// kernels, for the table of the frame drawn in bands.
void AddThreadRow(const TScreen& screen, int threads, const TBody& body);
// The screens of that table: the show's two and 8K.
inline const TScreen kThreadScreens[] = {{1920, 1080}, {3840, 2160}, {7680, 4320}};
inline constexpr int kThreadCounts[] = {1, 2, 4, 8};

// The memcpy anchor of every screen size.
void AddMemcpyAnchors();

// Collects the median (or the only) time of every benchmark that ran.
class TTableReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  // Prints the table, in the order the rows were added, of the rows whose benchmarks ran.
  void PrintTable(std::ostream& out) const;

 private:
  std::map<std::string, double> milliseconds_;
};

// Buffers filled with seeded random bytes (pictures, masks) and the factors of a draw.
void FillRandom(TFastDIB& dib, uint32_t seed);
void MakeRandom(TFastDIB& dib, const TScreen& screen, int bpp, uint32_t seed);

}  // namespace corvelle::bench
