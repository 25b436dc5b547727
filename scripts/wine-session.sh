#!/usr/bin/env bash
# Runs a command with a private Wine prefix, a persistent wineserver and a private Xvfb
# display, and stops what it started, by process id, however the command ends.
#
#   scripts/wine-session.sh <prefix-dir> -- command [args...]
#
# The prefix is created once and reused. The user's own ~/.wine and display are never used.
#
# Two settings of the environment make other desktops, each in a prefix of its own (they
# change the prefix's registry before its server starts):
#   CORVELLE_MONITORS="1280x720 1024x768"  monitors side by side, left to right, the first
#                                          the primary: Xephyr with Xinerama inside a host
#                                          Xvfb, and Wine told to read the layout from it
#   CORVELLE_LOGPIXELS=144                 the DPI that Wine reports (96, 120, 144, 192)
set -euo pipefail

prefix=$(realpath -m "$1")
shift
[ "${1:-}" = "--" ] && shift

export WINEPREFIX="$prefix"
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installers in a test prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="

here=$(dirname "$(realpath "$0")")
xvfb_pid=""
xephyr_pid=""
own_server=""
stop() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  # Only a server this session started is stopped: another session may share the prefix.
  [ -n "$own_server" ] && { wineserver -k >/dev/null 2>&1 || true; }
  stop "$xephyr_pid"
  stop "$xvfb_pid"
}
trap cleanup EXIT INT TERM

# Starts an X server with -displayfd and prints the display number it chose, free right now.
# Its process id is left in $started.
start_x() {
  local fd
  fd=$(mktemp)
  "$@" -displayfd 3 3>"$fd" >/dev/null 2>&1 &
  started=$!
  for _ in $(seq 1 100); do
    [ -s "$fd" ] && break
    sleep 0.1
  done
  display=$(tr -d '[:space:]' <"$fd")
  rm -f "$fd"
  [ -n "$display" ] || { echo "$1 did not start" >&2; exit 1; }
}

if [ -n "${CORVELLE_MONITORS:-}" ]; then
  # Xvfb cannot place screens side by side; Xephyr's Xinerama screens, inside it, can.
  width=0 height=0 screens=()
  for m in $CORVELLE_MONITORS; do
    width=$((width + ${m%x*}))
    [ "${m#*x}" -gt "$height" ] && height=${m#*x}
    screens+=(-screen "$m")
  done
  start_x Xvfb -screen 0 "$((width + 64))x$((height + 64))x24" -nolisten tcp -noreset
  xvfb_pid=$started
  start_x env DISPLAY=":$display" Xephyr +xinerama "${screens[@]}" -nolisten tcp -noreset
  xephyr_pid=$started
else
  start_x Xvfb -screen 0 "${CORVELLE_SCREEN:-1024x768x24}" -nolisten tcp -noreset
  xvfb_pid=$started
fi
export DISPLAY=":$display"
# For measurements of the server's own work (bench/show-timing.py).
export CORVELLE_XVFB_PID="$xvfb_pid"

"$here/wine-prefix.sh" "$prefix"

# Read by Wine's processes when the server starts: set them, then let the server go.
reg_add() {
  wine reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null 2>&1
}
if [ -n "${CORVELLE_MONITORS:-}" ] || [ -n "${CORVELLE_LOGPIXELS:-}" ]; then
  if [ -n "${CORVELLE_MONITORS:-}" ]; then
    reg_add 'HKCU\Software\Wine\X11 Driver' UseXRandR REG_SZ N
  fi
  if [ -n "${CORVELLE_LOGPIXELS:-}" ]; then
    reg_add 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD "$CORVELLE_LOGPIXELS"
  fi
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w 2>/dev/null || true
fi

if wineserver -p 2>/dev/null; then
  own_server=1
fi
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

set +e
"$@"
status=$?
set -e
exit "$status"
