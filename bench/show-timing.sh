#!/usr/bin/env bash
# The real corvelle.scr under Wine at 1920x1080 and 3840x2160, each on its own virtual
# display: the duration of a default transition against its nominal 3.2 s, and the program's
# and the X server's share of a core while a picture is held, with and without the clock.
# Then desktops of two monitors (each showing its own pictures), the primary's transitions
# timed. With each, the program's resident memory while a picture is held.
# Measurements, never assertions (`make bench`).
#
#   bench/show-timing.sh [corvelle.scr]
set -euo pipefail
cd "$(dirname "$0")/.."
scr=${1:-build/windows/shell/corvelle.scr}
[ -f "$scr" ] || { echo "$scr is missing: run make windows" >&2; exit 1; }
for size in 1920x1080 3840x2160; do
  CORVELLE_SCREEN=${size}x24 scripts/wine-session.sh build/wine -- python3 bench/show-timing.py "$scr" "$size"
done
for layout in "1920x1080 1920x1080" "3840x2160 1920x1080" "3840x2160 3840x2160"; do
  primary=${layout%% *}
  CORVELLE_MONITORS=$layout scripts/wine-session.sh build/wine-monitors -- \
    python3 bench/show-timing.py "$scr" "${layout/ / + }" "0,0,${primary%x*},${primary#*x}"
done
