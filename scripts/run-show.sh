#!/usr/bin/env bash
# `make run`: the show on $DISPLAY under Wine; without a display, a few seconds of it on a
# private virtual display, with screenshots saved to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scr=build/windows/shell/corvelle.scr
[ -f "$scr" ] || { echo "$scr is missing: run make windows" >&2; exit 1; }

if [ -n "${DISPLAY:-}" ]; then
  echo "Starting the show on $DISPLAY; any key or mouse button ends it."
  exec wine "$scr" /s
fi

mkdir -p out
seconds=${CORVELLE_RUN_SECONDS:-12}
scripts/wine-session.sh build/wine -- bash -c '
  scr=$1; seconds=$2
  wine "$scr" /s &
  pid=$!
  for i in $(seq 1 "$seconds"); do
    sleep 1
    import -window root "out/show-$(printf %02d "$i").png"
  done
  xdotool key Escape
  wait "$pid" || true
' _ "$scr" "$seconds"
echo "Screenshots of the show: $(ls out/show-*.png | tr "\n" " ")"
