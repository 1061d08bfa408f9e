#!/usr/bin/env bash
# ui_bench.sh: CPU time of DrawUi per frame on each page, headless (no window,
# no renderer), with the launcher's look and fonts. The launcher's libraries
# are built by the project's own CMake (Release, cross), the benchmark is
# linked against them and run under Wine in its own prefix. Not a test; CI
# does not run it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/out/bench-ui
mkdir -p "$out"

"$root/scripts/setup.sh"
echo "Compilation du banc d'essai…" >&2
cmake -S "$root" -B "$out/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKELB2_BUILD_TESTS=OFF >/dev/null
cmake --build "$out/build" --target kelb2_ui kelb2_look >/dev/null
imgui=$(sed -n 's/^KELB2_IMGUI_DIR:PATH=//p' "$out/build/CMakeCache.txt")

libs=(ui/libkelb2_ui.a app/libkelb2_look.a build/libkelb2_build.a platform/libkelb2_platform.a
      config/libkelb2_config.a disc/libkelb2_disc.a libimgui.a)
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -DNDEBUG -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN \
  -I"$root" -isystem "$imgui" "$root/bench/ui_bench.cpp" "${libs[@]/#/$out/build/}" \
  -static -static-libgcc -static-libstdc++ -municode \
  -lgdi32 -lshell32 -lole32 -luuid -lcomdlg32 -o "$out/ui_bench.exe"

"$root/scripts/wine-prefix.sh" "$out/wineprefix"
export WINEPREFIX=$out/wineprefix WINEARCH=win64 WINEDEBUG=-all LANG=C.UTF-8
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
rm -rf "$out/work"
wine "$out/ui_bench.exe" "$(winepath -w "$out/work")"
rm -rf "$out/work"
