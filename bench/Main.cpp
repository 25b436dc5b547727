// corvelle_bench: the pixel operations and whole frames of the show against memcpy and pixman
// on one core, printed as a table (`make bench`). Google Benchmark's own flags apply
// (--benchmark_filter, --benchmark_repetitions, --benchmark_min_time); the table takes the
// median of the repetitions. --corvelle_kernels=sse2|avx2|reference picks the kernels of the
// "ours" column.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <string>

#include "bench/BenchTable.h"
#include "bench/Operations.h"

namespace {

// Takes --corvelle_kernels=<set> off the command line; false for a set that is unknown or
// that this processor cannot run.
bool TakeKernelsFlag(int& argc, char** argv) {
  const char* flag = "--corvelle_kernels=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], flag, std::strlen(flag)) != 0) continue;
    const std::string name = argv[i] + std::strlen(flag);
    bool known = false;
    for (corvelle::TKernelSet set : corvelle::SupportedKernelSets())
      if (name == corvelle::KernelSetName(set)) {
        corvelle::bench::SetOursKernelSet(set);
        known = true;
      }
    if (!known) {
      std::cerr << "unknown or unsupported kernel set: " << name << "\n";
      return false;
    }
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    --i;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!TakeKernelsFlag(argc, argv)) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  corvelle::bench::AddMemcpyAnchors();
  corvelle::bench::AddOperations();
  corvelle::bench::AddFrames();
  corvelle::bench::AddOwnPhotos();
  corvelle::bench::AddLibrary();
  corvelle::bench::TTableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable(std::cout);
  benchmark::Shutdown();
  return 0;
}
