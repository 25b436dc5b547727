#!/usr/bin/env bash
# make soak: the real corvelle.scr under Wine for SOAK_MINUTES (default 30), with effect speed 10
# and a picture duration of 1 s, on a private display (scripts/wine-session.sh). Every 30 s
# corvelle-soak-probe samples its private bytes, GDI objects, kernel handles and windows (each
# the least over 2 s, so that a running transition's own buffers do not count), next to the
# number of picture changes so far. Prints every sample, start, end and slope; fails when
# private bytes grow by more than 1 MiB or any handle count grows.
#
# Picture changes are counted from Wine's trace of resource lookups (WINEDEBUG=+resource): every
# change looks up one catalogue picture, ids 1100 to 1129. The program itself is not changed.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "${1:-}" != "--in-session" ]; then
  exec scripts/wine-session.sh build/wine -- "$0" --in-session
fi

scr=build/windows/shell/corvelle.scr
probe=build/windows/tests/soak/corvelle-soak-probe.exe
for f in "$scr" "$probe"; do
  [ -f "$f" ] || { echo "$f is missing: run make windows" >&2; exit 1; }
done
seconds=$(awk -v m="${SOAK_MINUTES:-30}" 'BEGIN { print int(m * 60) }')
interval=30
key='HKCU\Software\CorvelleScrSaver'
work=$(mktemp -d)
show_pid=""
finish() {
  if [ -n "$show_pid" ] && kill -0 "$show_pid" 2>/dev/null; then
    xdotool key Escape 2>/dev/null || true
    sleep 2
    kill "$show_pid" 2>/dev/null || true
  fi
  wine reg delete "$key" /f >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap finish EXIT

wine reg delete "$key" /f >/dev/null 2>&1 || true
# All seven values: loading stops at the first one missing. The defaults, but for duration and speed.
for value in SmoothEnabled=1 RotozoomEnabled=1 ShowNewEffectsEnabled=1 ImageDuration=1 EffectSpeed=10 HideClock=0 \
             MouseMoveExit=0; do
  wine reg add "$key" /v "${value%=*}" /t REG_DWORD /d "${value#*=}" /f >/dev/null
done

lookups=$work/lookups
: >"$lookups"
WINEDEBUG=-all,+resource wine "$scr" /s 2> >(grep --line-buffered -E 'LdrFindResource_U .*type L"BINARY" name #04' >"$lookups") &
show_pid=$!

changes() {
  # Ids 1100 to 1129 are 0x44c to 0x469; the first lookup is the picture shown at the start.
  local n
  n=$(grep -cE 'name #04(4[c-f]|5[0-9a-f]|6[0-9])' "$lookups" || true)
  echo $((n > 0 ? n - 1 : 0))
}
sample() {
  WINEDEBUG=-all wine "$probe" corvelle.scr 40 50 | tr -d '\r'
}

# Let the show start and settle before the first sample: over its first few dozen changes its
# heap grows to what a transition needs (about 3 MiB), then it stays flat.
sleep 60
kill -0 "$show_pid" 2>/dev/null || { echo "corvelle.scr ended at the start" >&2; exit 1; }

samples=$work/samples
echo "soak: $seconds s of corvelle.scr /s, speed 10, duration 1 s, a sample every $interval s"
printf '%8s %8s %14s %8s %8s %8s\n' seconds changes private_bytes gdi handles windows
start=$SECONDS
while :; do
  elapsed=$((SECONDS - start))
  line=$(sample) || { echo "corvelle.scr is no longer running after $elapsed s" >&2; exit 1; }
  n=$(changes)
  # private_bytes=P gdi_objects=G kernel_handles=H windows=W
  awk -F'[ =]' -v t="$elapsed" -v n="$n" '{ print t, n, $2, $4, $6, $8 }' <<<"$line" | tee -a "$samples" |
    awk '{ printf "%8d %8d %14d %8d %8d %8d\n", $1, $2, $3, $4, $5, $6 }'
  [ "$elapsed" -ge "$seconds" ] && break
  sleep $((interval - (SECONDS - start - elapsed) % interval))
done

awk '
  NR == 1 { t0 = $1; c0 = $2; p0 = $3; g0 = $4; h0 = $5; w0 = $6 }
  { n++; sc += $2; sp += $3; scc += $2 * $2; scp += $2 * $3; t = $1; c = $2; p = $3; g = $4; h = $5; w = $6 }
  END {
    d = n * scc - sc * sc
    slope = d > 0 ? (n * scp - sc * sp) / d : 0
    printf "start: %d changes, private bytes %d, GDI objects %d, kernel handles %d, windows %d\n", c0, p0, g0, h0, w0
    printf "end:   %d changes, private bytes %d, GDI objects %d, kernel handles %d, windows %d\n", c, p, g, h, w
    printf "slope: private bytes %+.1f KiB per 100 changes (least squares over %d samples); %d changes in %d s\n",
           slope * 100 / 1024, n, c - c0, t - t0
    fail = 0
    if (p - p0 > 1048576) { print "FAIL: private bytes grew by " (p - p0) " bytes"; fail = 1 }
    if (g > g0) { print "FAIL: GDI objects grew"; fail = 1 }
    if (h > h0) { print "FAIL: kernel handles grew"; fail = 1 }
    if (w > w0) { print "FAIL: windows grew"; fail = 1 }
    if (c - c0 <= 0) { print "FAIL: no picture changed"; fail = 1 }
    if (!fail) print "soak passed: private bytes grew by " (p - p0) " bytes, every handle count flat or lower"
    exit fail
  }' "$samples"
