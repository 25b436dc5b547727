#!/usr/bin/env bash
# make fuzz: builds the libFuzzer programs (fuzz preset, clang, ASan and UBSan), runs each
# target for FUZZ_SECONDS (default 300) on one core, growing its corpus in
# tests/fuzz/corpus/<target>/ (commit what it adds; make test replays it), and prints per
# target the runs, crashes, timeouts, leaks and out-of-memory inputs, then the line coverage of
# the decoder files over the whole corpus (fuzz-coverage preset, llvm-cov).
# A failing input is left in build/fuzz/artifacts/<target>/; once fixed, move it to
# tests/fuzz/crashes/<target>/ so that every later make test replays it.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-300}
jobs=${JOBS:-4}
# Large enough for every seed, small enough that each input decodes in milliseconds.
max_len=65536
# The decoders that the targets reach; a new decoder adds its file here.
coverage_files=(imaging/formats/JpegDecoder.cpp imaging/formats/PngDecoder.cpp imaging/formats/ExifOrientation.cpp
                imaging/formats/HeifDecoder.cpp imaging/formats/HevcSize.cpp imaging/formats/WebpDecoder.cpp imaging/UserPicture.cpp
                imaging/FillPicture.cpp show/PictureList.cpp)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" -- --no-print-directory >/dev/null

failed=0
summary=()
for exe in build/fuzz/tests/fuzz/corvelle-fuzz-*; do
  target=${exe##*/corvelle-fuzz-}
  corpus=tests/fuzz/corpus/$target
  artifacts=build/fuzz/artifacts/$target
  log=build/fuzz/$target.log
  mkdir -p "$corpus" "$artifacts"
  args=(-max_total_time="$seconds" -max_len=$max_len -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$artifacts/")
  dict=tests/fuzz/${target%%_*}.dict
  [ -f "$dict" ] && args+=(-dict="$dict")
  before=$(find "$corpus" -type f | wc -l)
  echo "== $target: $seconds s"
  status=0
  LSAN_OPTIONS=suppressions=tests/fuzz/lsan.supp "$exe" "${args[@]}" "$corpus" "tests/fuzz/crashes/$target" >"$log" 2>&1 || status=$?
  # Only what adds coverage is kept (seeds always), so the corpus stays small enough to commit.
  merged=$(mktemp -d)
  "$exe" -merge=1 -max_len=$max_len -timeout=10 "$merged" "$corpus" >>"$log" 2>&1
  find "$corpus" -type f ! -name 'seed-*' -delete
  seeds=$(cd "$corpus" && sha1sum seed-* 2>/dev/null | cut -d' ' -f1)
  for f in "$merged"/*; do
    [ -e "$f" ] || continue
    grep -qx "$(basename "$f")" <<<"$seeds" || mv "$f" "$corpus/"
  done
  rm -rf "$merged"
  after=$(find "$corpus" -type f | wc -l)
  count() { find "$artifacts" -type f -name "$1-*" -newer "$exe" | wc -l; }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  line="$target: ${runs:-?} runs, corpus $before -> $after files, crashes $(count crash), timeouts $(count timeout), leaks $(count leak), out of memory $(count oom)"
  summary+=("$line")
  if [ "$status" -ne 0 ]; then
    failed=1
    grep -E "ERROR|SUMMARY|Test unit written" "$log" || tail -20 "$log"
  fi
done

# Coverage: the whole corpus of every target replayed through a coverage build.
cmake --preset fuzz-coverage >/dev/null
cmake --build --preset fuzz-coverage -j "$jobs" -- --no-print-directory >/dev/null
profiles=build/fuzz-coverage/profiles
rm -rf "$profiles"
mkdir -p "$profiles"
replay=build/fuzz-coverage/tests/fuzz/corvelle-fuzz-replay
for dir in tests/fuzz/corpus/*/; do
  target=$(basename "$dir")
  LLVM_PROFILE_FILE="$profiles/$target.profraw" "$replay" "$target" "$dir" "tests/fuzz/crashes/$target" >/dev/null
done
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata"

echo
printf '%s\n' "${summary[@]}"
echo
llvm-cov report "$replay" -instr-profile="$profiles/all.profdata" "${coverage_files[@]}"
exit $failed
