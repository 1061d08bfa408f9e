#!/usr/bin/env bash
# test.sh — sets up the machine, builds everything (benchmarks included) and
# runs the whole test suite under Wine (GUI tests under Xvfb), then the fuzz
# targets briefly. The work tree is left as it was: everything lands in out/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
out=$top/out/win

"$here/build.sh" "$out"

WINEPREFIX=$out/wineprefix
. "$here/wine-env.sh"
# One wine server for the whole run, detached from ctest's pipes: otherwise each
# test waits for the server to let go of ctest's output pipe.
wineserver -k 2>/dev/null || true
wineserver -p </dev/null >/dev/null 2>&1
# Wine's own services start with the first program and keep its output open:
# start them here, away from ctest's pipes.
wine cmd /c exit </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT

ctest --test-dir "$out" --output-on-failure --timeout 300 -j 2 -LE 'gui|builds'
# Tests that build run the kit's Ninja, which starts its commands through
# Wine's cmd.exe; under load that now and then fails to find a program that is
# there ("Can't recognize … as an internal or external command"). Such a test
# runs once more when it fails; its first failure stays in the output.
ctest --test-dir "$out" --output-on-failure --timeout 300 -j 2 -L builds --repeat until-pass:2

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
# The pictures of this run stay in the build tree (tests/app/screenshots);
# scripts/refresh-screenshots.sh puts them in the README when that is meant.

# The Windows benchmarks were built with everything else; the native one is
# built here, so that none of them rots unseen.
"$top/bench/configure.sh" "$top/out/bench-native" native
cmake --build "$top/out/bench-native" --target disc_bench >/dev/null

if [[ -x $here/fuzz.sh ]]; then
  "$here/fuzz.sh" 30
fi
