#!/usr/bin/env bash
# make soak: the real corvelle.scr under Wine for SOAK_MINUTES (default 30), with effect speed 10
# and a picture duration of 1 s, on a private display (scripts/wine-session.sh). Every 30 s
# corvelle-soak-probe samples its private bytes, GDI objects, kernel handles and windows (each
# the least over 2 s, so that a running transition's own buffers do not count), next to the
# number of picture changes so far. Prints every sample, start, end and slope; fails when
# private bytes grow by more than 1 MiB or any handle count grows (start and end as below).
#
# Picture changes are counted from Wine's trace of resource lookups (WINEDEBUG=+resource): every
# change looks up one catalogue picture, ids 1100 to 1129. The program itself is not changed.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "${1:-}" != "--in-session" ]; then
  # A prefix of its own, so that make test can run at the same time.
  exec scripts/wine-session.sh build/wine-soak -- "$0" --in-session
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

# Start and end are the most of the first and of the last quarter of the samples: each sample
# is already the least over 2 s (no transition's buffers), and Wine now and then gives a few
# MiB of freed heap back to the system for a while; one such sample at either end must neither
# read as growth nor hide it.
awk '
  function most(col, from, to,   i, m) {
    m = s[from, col]
    for (i = from + 1; i <= to; i++) if (s[i, col] > m) m = s[i, col]
    return m
  }
  { n++; for (c = 1; c <= 6; c++) s[n, c] = $c; sc += $2; sp += $3; scc += $2 * $2; scp += $2 * $3 }
  END {
    q = int(n / 4); if (q < 1) q = 1
    for (c = 3; c <= 6; c++) { first[c] = most(c, 1, q); last[c] = most(c, n - q + 1, n) }
    first[2] = s[1, 2]; last[2] = s[n, 2]
    d = n * scc - sc * sc
    slope = d > 0 ? (n * scp - sc * sp) / d : 0
    printf "start: %d changes; private bytes %d, GDI objects %d, kernel handles %d, windows %d (most of %d samples)\n",
           first[2], first[3], first[4], first[5], first[6], q
    printf "end:   %d changes; private bytes %d, GDI objects %d, kernel handles %d, windows %d (most of %d samples)\n",
           last[2], last[3], last[4], last[5], last[6], q
    printf "slope: private bytes %+.1f KiB per 100 changes (least squares over %d samples); %d changes in %d s\n",
           slope * 100 / 1024, n, s[n, 2] - s[1, 2], s[n, 1] - s[1, 1]
    fail = 0
    if (last[3] - first[3] > 1048576) { printf "FAIL: private bytes grew by %d bytes\n", last[3] - first[3]; fail = 1 }
    if (last[4] > first[4]) { print "FAIL: GDI objects grew"; fail = 1 }
    if (last[5] > first[5]) { print "FAIL: kernel handles grew"; fail = 1 }
    if (last[6] > first[6]) { print "FAIL: windows grew"; fail = 1 }
    if (s[n, 2] <= s[1, 2]) { print "FAIL: no picture changed"; fail = 1 }
    if (!fail) printf "soak passed: private bytes %+d bytes, every handle count flat or lower\n", last[3] - first[3]
    exit fail
  }' "$samples"
