#!/usr/bin/env bash
# run_tool_bench.sh: throughput of a tool's output into the build log
# (Builder::RunTool) against the same output into a null sink, printed as a
# ratio. The project's own CMake builds it (Release, cross) against the
# launcher's libraries; it runs under Wine in its own prefix. Not a test; CI
# does not run it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/out/bench-win
mkdir -p "$out"

"$root/scripts/setup.sh"
echo "Compilation du banc d'essai…" >&2
"$root/bench/configure.sh" "$out/cmake"
cmake --build "$out/cmake" --target run_tool_bench refkit_tool >/dev/null

"$root/scripts/wine-prefix.sh" "$out/wineprefix"
WINEPREFIX=$out/wineprefix
. "$root/scripts/wine-env.sh"
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
work=$(winepath -w "$out/work")
wine "$out/cmake/bench/run_tool_bench.exe" "$(winepath -w "$out/cmake/tools/refkit/refkit_tool.exe")" "$work"
rm -rf "$out/work"
