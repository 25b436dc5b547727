// corvelle-fuzz-replay <target> <dir>...: runs every file of the directories (those that exist)
// through the target, in name order. Deterministic: no mutation, no time limit. Fails when the
// target is unknown or no input was found; whatever the sanitizers find aborts the run.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzTarget.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <target> <dir>...\n", argv[0]);
    return 2;
  }
  const auto& targets = corvelle::fuzz::Targets();
  const auto target = std::find_if(targets.begin(), targets.end(), [&](const corvelle::fuzz::TFuzzTarget& t) {
    return std::strcmp(t.Name, argv[1]) == 0;
  });
  if (target == targets.end()) {
    std::fprintf(stderr, "no fuzz target %s\n", argv[1]);
    return 2;
  }

  std::vector<fs::path> inputs;
  for (int i = 2; i < argc; ++i) {
    if (!fs::is_directory(argv[i])) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(argv[i]))
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs for %s\n", argv[1]);
    return 1;
  }

  for (const fs::path& path : inputs) {
    // Shown only when the run fails: the last name is the input that failed.
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A copy of exactly the input's size, so that a read past its end is caught.
    const auto copy = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    target->Run(copy.get(), bytes.size());
  }
  std::printf("%zu inputs through %s\n", inputs.size(), argv[1]);
  return 0;
}
