#!/usr/bin/env bash
# test.sh — sets up the machine, builds everything and runs the whole test suite
# under Wine (GUI tests under Xvfb), then the fuzz targets briefly.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
out=$top/out/win

"$here/build.sh" "$out"

export WINEPREFIX=$out/wineprefix WINEARCH=win64 WINEDEBUG=-all LANG=C.UTF-8
# One wine server for the whole run, detached from ctest's pipes: otherwise each
# test waits for the server to let go of ctest's output pipe.
wineserver -k 2>/dev/null || true
wineserver -p </dev/null >/dev/null 2>&1
# Wine's own services start with the first program and keep its output open:
# start them here, away from ctest's pipes.
wine cmd /c exit </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT

ctest --test-dir "$out" --output-on-failure --timeout 300 -j 2 -LE gui

# Windows need a display, and a wine server first started without one keeps
# failing to create them: the GUI tests get a virtual display and a fresh server.
wineserver -k 2>/dev/null || true
xvfb-run -a bash -c '
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
  status=0
  ctest --test-dir "$1" --output-on-failure --timeout 300 -L gui || status=$?
  wineserver -k 2>/dev/null || true
  exit "$status"' gui "$out"
# The latest screenshot of each page, shown in the README.
mkdir -p "$top/docs/screenshots"
cp "$out"/tests/app/screenshots/*.png "$top/docs/screenshots/"

if [[ -x $here/fuzz.sh ]]; then
  "$here/fuzz.sh" 30
fi
