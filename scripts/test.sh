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

ctest --test-dir "$out" --output-on-failure --timeout 300 -j 2

if [[ -x $here/fuzz.sh ]]; then
  "$here/fuzz.sh" 30
fi
