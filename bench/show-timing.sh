#!/usr/bin/env bash
# The real corvelle.scr under Wine at 1920x1080 and 3840x2160, each on its own virtual
# display: the duration of a default transition against its nominal 3.2 s, and the program's
# and the X server's share of a core while a picture is held, with and without the clock.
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
