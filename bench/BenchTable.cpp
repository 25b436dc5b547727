/*
 * Registers benchmarks under slash-separated names, collects one time for each as they run, and
 * prints the times as Markdown tables afterwards. Adding a row both registers its benchmarks and
 * remembers its name parts; the reporter files milliseconds under the registered name, and the
 * printer rebuilds that name to find them. Both sides must therefore keep using the same name
 * helpers. The kernel set is copied when a row is added, so SetOursKernelSet has to come before
 * the rows it should affect.
 */
#include "bench/BenchTable.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <random>
#include <vector>

#include "imaging/Kernels.h"

namespace corvelle::bench {
namespace {

struct TRow {
  std::string Section, Label, Screen;
  bool HasPixman;
};

TKernelSet gOurs = BestKernelSet();

std::vector<TRow>& Rows() {
  static std::vector<TRow> rows;
  return rows;
}

struct TThreadRow {
  std::string Screen;
  int Threads;
};
std::vector<TThreadRow>& ThreadRows() {
  static std::vector<TThreadRow> rows;
  return rows;
}
std::string ThreadName(const std::string& screen, int threads) {
  return "threads/" + screen + "/" + std::to_string(threads);
}

std::string Name(const std::string& label, const std::string& screen, const char* variant) {
  return label + "/" + screen + "/" + variant;
}

// UseRealTime measures elapsed time, so work done on pool threads counts by how long the caller
// waits. It also adds a suffix to the displayed name, which is why ReportRuns looks at
// function_name instead.
void Register(const std::string& name, const TBody& body) {
  benchmark::RegisterBenchmark(name.c_str(), body)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Draws with one kernel set for the whole benchmark, setup included.
TBody WithKernels(TKernelSet set, const TBody& body) {
  // Both captures are copies, because the benchmark runs long after AddRow's arguments are gone.
  return [set, body](benchmark::State& state) {
    TKernelScope scope(set);
    body(state);
  };
}

}  // namespace

void SetOursKernelSet(TKernelSet set) {
  gOurs = set;
}

void AddRow(const std::string& section, const std::string& label, const TScreen& screen, const TBody& ours,
            const TBody& pixman) {
  const std::string size = screen.Name();
  Register(Name(label, size, "ours"), WithKernels(gOurs, ours));
  // The same body runs again, so the two times differ by kernel set alone.
  Register(Name(label, size, "reference"), WithKernels(TKernelSet::Reference, ours));
  // An empty function means no anchor; the row then shows "-" in both pixman columns.
  if (pixman) Register(Name(label, size, "pixman"), pixman);
  Rows().push_back({section, label, size, static_cast<bool>(pixman)});
}

void AddThreadRow(const TScreen& screen, int threads, const TBody& body) {
  Register(ThreadName(screen.Name(), threads), WithKernels(gOurs, body));
  ThreadRows().push_back({screen.Name(), threads});
}

void AddMemcpyAnchors() {
  for (const TScreen& screen : kScreens) {
    Register("memcpy/" + screen.Name(), [screen](benchmark::State& state) {
      const size_t bytes = size_t{4} * static_cast<size_t>(screen.Width) * static_cast<size_t>(screen.Height);
      // Filling both buffers touches their pages before timing starts, so page faults stay out of
      // the loop.
      std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
      for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        // Together with ClobberMemory this stops the optimiser from dropping a copy whose result
        // nobody reads.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
      }
    });
  }
}

bool TTableReporter::ReportContext(const Context& context) {
  PrintBasicContext(&GetErrorStream(), context);
#if defined(__SANITIZE_ADDRESS__)
  GetErrorStream() << "*** built with AddressSanitizer: these times mean nothing; run `make bench` ***\n";
#endif
  GetErrorStream() << "our kernels: " << KernelSetName(gOurs)
                   << " (best on this processor: " << KernelSetName(BestKernelSet()) << ")\n";
  // Returning false would cancel the run.
  return true;
}

void TTableReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.error_occurred) {
      GetErrorStream() << run.run_name.function_name << ": " << run.error_message << "\n";
      continue;
    }
    // With repetitions only the median counts; without, the one run.
    const bool wanted = run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : run.repetitions <= 1;
    if (!wanted) continue;
    // The adjusted time is per iteration in the run's own unit. Dividing by units per second gives
    // seconds, then 1e3 gives milliseconds: 2.5 ms is 2.5 / 1000 * 1000 = 2.5.
    const double ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
    milliseconds_[run.run_name.function_name] = ms;
    char line[160];
    std::snprintf(line, sizeof line, "  %-52s %10.3f ms", run.run_name.function_name.c_str(), ms);
    GetErrorStream() << line;
    // A row's own figures, such as the bytes its state holds.
    for (const auto& [name, counter] : run.counters) GetErrorStream() << "  " << name << " " << counter.value;
    GetErrorStream() << "\n";
  }
}

void TTableReporter::PrintTable(std::ostream& out) const {
  // -1 stands for a benchmark that did not run; cell turns a negative value into "-".
  const auto find = [this](const std::string& name) -> double {
    const auto it = milliseconds_.find(name);
    return it == milliseconds_.end() ? -1 : it->second;
  };
  const auto cell = [](double value, const char* format) {
    if (value < 0) return std::string("-");
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  std::string section;
  char line[400];
  for (const TRow& row : Rows()) {
    const double ours = find(Name(row.Label, row.Screen, "ours"));
    // A row without our time is dropped even if its reference or pixman benchmark ran, since the
    // ratios need it.
    if (ours < 0) continue;
    // The heading follows changes of section, so rows of one section must be added together or it
    // is printed again.
    if (row.Section != section) {
      section = row.Section;
      out << "\n" << section << "\n\n";
      out << "| operation | screen | ours (ms) | scalar (ms) | speed-up | memcpy (ms) | ours / memcpy | pixman (ms) "
             "| ours / pixman | of 32 ms |\n";
      out << "|---|---|--:|--:|--:|--:|--:|--:|--:|--:|\n";
    }
    const double reference = find(Name(row.Label, row.Screen, "reference"));
    const double memcpyTime = find("memcpy/" + row.Screen);
    const double pixman = row.HasPixman ? find(Name(row.Label, row.Screen, "pixman")) : -1;
    // Speed-up divides the reference by ours, the other ratios divide ours by the anchor. With
    // ours at 8 ms, the reference at 20 and memcpy at 4, the cells read 2.5x, 2.00 and, of 32 ms,
    // 25 %.
    std::snprintf(line, sizeof line, "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", row.Label.c_str(),
                  row.Screen.c_str(), cell(ours, "%.2f").c_str(), cell(reference, "%.2f").c_str(),
                  cell(reference < 0 ? -1 : reference / ours, "%.1fx").c_str(), cell(memcpyTime, "%.2f").c_str(),
                  cell(memcpyTime < 0 ? -1 : ours / memcpyTime, "%.2f").c_str(), cell(pixman, "%.2f").c_str(),
                  cell(pixman < 0 ? -1 : ours / pixman, "%.3f").c_str(), cell(ours / 32 * 100, "%.0f %%").c_str());
    out << line;
  }
  bool heading = false;
  for (const TThreadRow& row : ThreadRows()) {
    const double ms = find(ThreadName(row.Screen, row.Threads));
    if (ms < 0) continue;
    if (!heading) {
      heading = true;
      out << "\nThe heaviest frame (mask + motion + smoothing) drawn in bands\n\n";
      out << "| screen | threads | ms | of 32 ms | scaling efficiency |\n|---|--:|--:|--:|--:|\n";
    }
    // The run with one thread on the same screen is the base; without it the efficiency is "-". If
    // it takes 40 ms and four threads take 12.5 ms, the efficiency is 40 / (4 * 12.5) = 80 %.
    const double one = find(ThreadName(row.Screen, 1));
    std::snprintf(line, sizeof line, "| %s | %d | %s | %s | %s |\n", row.Screen.c_str(), row.Threads,
                  cell(ms, "%.2f").c_str(), cell(ms / 32 * 100, "%.0f %%").c_str(),
                  cell(one < 0 ? -1 : one / (row.Threads * ms) * 100, "%.0f %%").c_str());
    out << line;
  }
  if (heading) out << "\nscaling efficiency: time at 1 thread / (threads x time).\n";
  out << "\nours: the " << KernelSetName(gOurs)
      << " kernels; scalar: the references. ours / memcpy: against a memcpy of one 32-bit frame of the same size; ours "
         "/ pixman: against "
         "pixman's closest operation; lower is faster. Medians of the repetitions, one core.\n";
}

void FillRandom(TFastDIB& dib, uint32_t seed) {
  // The standard fixes this generator's sequence, so a seed gives the same numbers on each run.
  std::mt19937 random(seed);
  uint8_t* bits = dib.Bits();
  const size_t n = dib.SizeBytes();
  // Written as i + 4 <= n because n - 4 would wrap around for a buffer under 4 bytes.
  for (size_t i = 0; i + 4 <= n; i += 4) {
    const uint32_t value = random();
    std::memcpy(bits + i, &value, 4);
  }
  // Fills the tail that no whole word covers: for n = 10 it starts at 8 and writes two bytes.
  for (size_t i = n / 4 * 4; i < n; ++i) bits[i] = static_cast<uint8_t>(random());
}

void MakeRandom(TFastDIB& dib, const TScreen& screen, int bpp, uint32_t seed) {
  dib.Allocate(screen.Width, screen.Height, bpp);
  FillRandom(dib, seed);
}

}  // namespace corvelle::bench
