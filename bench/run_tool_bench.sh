#!/usr/bin/env bash
# run_tool_bench.sh: throughput of a tool's output into the build log
# (Builder::RunTool) against the same output into a null sink, printed as a
# ratio. Cross-built with -O2 and run under Wine in its own prefix. Not a
# test; CI does not run it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/out/bench-win
mkdir -p "$out"

"$root/scripts/setup.sh"
cxx=x86_64-w64-mingw32-g++-posix
flags=(-std=c++20 -O2 -DNDEBUG -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN -I"$root"
       -static -static-libgcc -static-libstdc++ -municode)

sources=(
  "$root"/build/{builder,exception_text,run_tool,steps_pending,tool_env,tool_runner}.cpp
  "$root"/build/{file_copy,log_file,process,tool_env}_win32.cpp
  "$root"/platform/shell_files_win32.cpp
  "$root"/config/{layout,kit,settings,file_write_win32}.cpp
  "$root"/disc/{sha1,sha1_shaext}.cpp
)
echo "Compilation du banc d'essai…" >&2
"$cxx" "${flags[@]}" "${sources[@]}" "$root/bench/run_tool_bench.cpp" -o "$out/run_tool_bench.exe" -lshell32 -lole32 -luuid
"$cxx" "${flags[@]}" "$root/tools/refkit/refkit_tool.cpp" -o "$out/refkit_tool.exe"

"$root/scripts/wine-prefix.sh" "$out/wineprefix"
export WINEPREFIX=$out/wineprefix WINEARCH=win64 WINEDEBUG=-all LANG=C.UTF-8
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
work=$(winepath -w "$out/work")
wine "$out/run_tool_bench.exe" "$(winepath -w "$out/refkit_tool.exe")" "$work"
rm -rf "$out/work"
