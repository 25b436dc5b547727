#!/usr/bin/env bash
# Fails if AVX code appears where a processor without AVX2 could run it.
#
#   check-avx2-confined.sh OBJDUMP NM BUILD_DIR [--no-aligned-ymm-moves]
#
# Disassembles every object file of the project's targets under BUILD_DIR. Objects of the
# AVX2 fast-path files (*_avx2.cpp) may hold AVX instructions only in functions of internal
# linkage and in their kernels (corvelle::...Avx2 and what is local to those): an AVX
# function with any other external name (an inline function or template instantiation of a
# shared header) is a weak definition that the linker may pick for every caller. Every other
# object holds no AVX instruction at all. With --no-aligned-ymm-moves (the Windows build, see
# imaging/CMakeLists.txt) the AVX2 objects must also hold no aligned or non-temporal 256-bit
# move.
set -euo pipefail

objdump=$1 nm=$2 build=$3
no_aligned=false
[ "${4:-}" = "--no-aligned-ymm-moves" ] && no_aligned=true

# "function<TAB>instruction" for every AVX instruction of an object: VEX and EVEX
# instructions are those whose mnemonic starts with v (no other instruction a compiler
# emits does), or that name a ymm or zmm register.
avx_instructions() {
  "$objdump" -d --no-show-raw-insn "$1" | awk '
    /^[0-9a-f]+ <.*>:$/ { fn = $2; sub(/^</, "", fn); sub(/>:$/, "", fn); next }
    /^ *[0-9a-f]+:[ \t]/ {
      insn = $0; sub(/^ *[0-9a-f]+:[ \t]+/, "", insn); gsub(/[ \t]+/, " ", insn)
      if (insn ~ /^v/ || insn ~ /%[yz]mm/) print fn "\t" insn
    }'
}

failures=0 avx2_objects=0 avx2_functions=0 others=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

while IFS= read -r -d '' object; do
  case $object in
    *_avx2.cpp.o | *_avx2.cpp.obj)
      avx2_objects=$((avx2_objects + 1))
      found=$(avx_instructions "$object")
      [ -n "$found" ] || continue
      # Functions of internal linkage: nm's lower-case t.
      locals=$("$nm" "$object" | awk '$2 == "t" { print $3 }' | sort -u)
      while IFS= read -r fn; do
        avx2_functions=$((avx2_functions + 1))
        grep -qxF -- "$fn" <<<"$locals" && continue
        [[ $fn =~ ^_ZZ?N8corvelle[0-9]+[A-Za-z0-9_]*Avx2E ]] && continue
        fail "$(basename "$object"): AVX in $fn, which has external linkage"
      done < <(cut -f1 <<<"$found" | sort -u)
      if $no_aligned; then
        while IFS=$'\t' read -r fn insn; do
          fail "$(basename "$object"): aligned or non-temporal 256-bit move in $fn: $insn"
        done < <(grep -E $'\t''(vmovdqa(32|64)?|vmovap[sd]|vmovnt[a-z]*)[[:space:]].*%ymm' <<<"$found" || true)
      fi
      ;;
    *)
      others=$((others + 1))
      while IFS=$'\t' read -r fn insn; do
        fail "$(basename "$object"): AVX outside the AVX2 kernels, in $fn: $insn"
      done < <(avx_instructions "$object" | awk -F'\t' '!seen[$1]++')
      ;;
  esac
done < <(find "$build" -path '*/googletest/*' -prune -o -path '*/CMakeFiles/*.dir/*' \
  \( -name '*.o' -o -name '*.obj' \) -print0)

# A check that found nothing to check proves nothing.
[ "$avx2_objects" -gt 0 ] || fail "no object of an AVX2 fast-path file under $build"
[ "$avx2_functions" -gt 0 ] || fail "no AVX instruction in the AVX2 objects: the disassembly was not understood"
[ "$others" -gt 0 ] || fail "no other object under $build"

echo "$avx2_objects AVX2 objects ($avx2_functions functions with AVX), $others other objects, $failures failures"
[ "$failures" -eq 0 ]
