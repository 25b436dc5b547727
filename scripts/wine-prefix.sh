#!/usr/bin/env bash
# Creates the private test prefix once: a 64-bit Wine prefix set up for unattended tests.
set -euo pipefail

prefix=$(realpath -m "$1")
stamp="$prefix/.corvelle-prefix"
[ -f "$stamp" ] && exit 0

export WINEPREFIX="$prefix" WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
wineboot -i >/dev/null 2>&1
wineserver -w 2>/dev/null || true

reg=$(mktemp --suffix=.reg)
cat >"$reg" <<'REG'
REGEDIT4

; A crash must fail its test, not wait in a dialog.
[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

; Without a window manager, managed top-level windows take seconds to be destroyed.
[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="N"

; Metric-compatible stand-ins for the faces the program asks for.
[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Arial"="Liberation Sans"
"Verdana"="DejaVu Sans"
REG
wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
wineserver -w 2>/dev/null || true
rm -f "$reg"
touch "$stamp"
