#!/usr/bin/env bash
# Runs a command with a private Wine prefix, a persistent wineserver and a private Xvfb
# display, and stops what it started, by process id, however the command ends.
#
#   scripts/wine-session.sh <prefix-dir> -- command [args...]
#
# The prefix is created once and reused. The user's own ~/.wine and display are never used.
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
own_server=""
cleanup() {
  # Only a server this session started is stopped: another session may share the prefix.
  [ -n "$own_server" ] && { wineserver -k >/dev/null 2>&1 || true; }
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT INT TERM

# A display number that is free right now, chosen by Xvfb itself.
displayfd=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${CORVELLE_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$displayfd" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$displayfd" ] && break
  sleep 0.1
done
display=$(tr -d '[:space:]' <"$displayfd")
rm -f "$displayfd"
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
# For measurements of the server's own work (bench/show-timing.py).
export CORVELLE_XVFB_PID="$xvfb_pid"

"$here/wine-prefix.sh" "$prefix"

if wineserver -p 2>/dev/null; then
  own_server=1
fi
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

set +e
"$@"
status=$?
set -e
exit "$status"
