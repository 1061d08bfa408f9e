#!/usr/bin/env bash
# ui_bench.sh: CPU time of DrawUi per frame on each page, headless (no window,
# no renderer), with the launcher's look and fonts. The project's own CMake
# builds it (Release, cross) against the launcher's libraries; it runs under
# Wine in its own prefix. Not a test; CI does not run it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/out/bench-ui
mkdir -p "$out"

"$root/scripts/setup.sh"
echo "Compilation du banc d'essai…" >&2
"$root/bench/configure.sh" "$out/cmake"
cmake --build "$out/cmake" --target ui_bench >/dev/null

"$root/scripts/wine-prefix.sh" "$out/wineprefix"
WINEPREFIX=$out/wineprefix
. "$root/scripts/wine-env.sh"
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
rm -rf "$out/work"
wine "$out/cmake/bench/ui_bench.exe" "$(winepath -w "$out/work")"
rm -rf "$out/work"
