#!/usr/bin/env bash
# ui_bench.sh: CPU time of DrawUi per frame on each page, headless (no window,
# no renderer), with the launcher's look and fonts. Cross-built with -O2 and
# run under Wine in its own prefix. Not a test; CI does not run it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/out/bench-ui
mkdir -p "$out"

"$root/scripts/setup.sh"
imgui=$("$root/scripts/fetch_imgui.sh" "$root/out/deps")
cxx=x86_64-w64-mingw32-g++-posix
flags=(-std=c++20 -O2 -DNDEBUG -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN -I"$root" -isystem "$imgui"
       -static -static-libgcc -static-libstdc++ -municode)

sources=(
  "$root"/ui/{draw_ui,widgets,page_home,page_folders,page_iso,page_dlss,page_microsoft,page_build}.cpp
  "$root"/app/look.cpp
  "$root"/config/{layout,kit,settings,file_write_win32}.cpp
  "$imgui"/{imgui,imgui_draw,imgui_tables,imgui_widgets}.cpp
)
echo "Compilation du banc d'essai…" >&2
"$cxx" "${flags[@]}" "${sources[@]}" "$root/bench/ui_bench.cpp" -o "$out/ui_bench.exe" -lgdi32 -lshell32 -lole32 -luuid

"$root/scripts/wine-prefix.sh" "$out/wineprefix"
export WINEPREFIX=$out/wineprefix WINEARCH=win64 WINEDEBUG=-all LANG=C.UTF-8
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
wine "$out/ui_bench.exe" "$(winepath -w "$out/work")"
rm -rf "$out/work"
