#!/usr/bin/env bash
# startup.sh [RUNS]: the launcher's start-up under Wine and Xvfb, from the
# process's creation (GetProcessTimes) to its first frame on screen, against
# bare_window, the least a Dear ImGui Win32 + Direct3D 11 program does before
# its first frame (same Dear ImGui, same compiler and flags), started in turn
# with the launcher RUNS times each (9 by default) in the same run. Prints the
# medians, their ratio, and where the launcher's time goes, phase by phase.
#
# The launcher is started as on a first run beside the demo kit and its disc
# image (scripts/run.sh): no settings, the folders page. Both programs write
# when each phase ended to the file KELB2_TEST_STARTUP_TRACE names, which only
# a build with the tests reads: this Release tree is configured with them, and
# builds only the programs it runs. KELB2_BENCH_LAUNCHER names another
# Kelb2Recomp.exe built the same way, to measure it instead (an older version).
# Not a test; CI does not run it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/out/bench-startup
runs=${1:-9}
mkdir -p "$out"

if [[ -z ${KELB2_BENCH_DISPLAY:-} ]]; then
  KELB2_BENCH_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

"$root/scripts/setup.sh"
echo "Compilation du banc d'essai…" >&2
cmake -S "$root" -B "$out/cmake" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKELB2_BUILD_TESTS=ON >/dev/null
cmake --build "$out/cmake" --target Kelb2Recomp bare_window refkit make_disc >/dev/null
launcher=${KELB2_BENCH_LAUNCHER:-$out/cmake/app/Kelb2Recomp.exe}

prefix=$out/wineprefix
. "$root/bench/wine_session.sh"

user_dir=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
settings_dir="$user_dir/AppData/Roaming/Kelb2 Vorovi"
app="$prefix/drive_c/Kelb2 Demarrage"
rm -rf "$app"
mkdir -p "$app"
cp "$launcher" "$app/Kelb2Recomp.exe"
cp "$out/cmake/bench/bare_window.exe" "$app/"
cp -r "$out/cmake/refkit/kit" "$out/cmake/refkit/server" "$out/cmake/refkit/curl.exe" "$app/"
wine "$out/cmake/tools/make_disc/make_disc.exe" 'C:\Kelb2 Demarrage\default.xex' \
  'C:\Kelb2 Demarrage\Kelb 2 (demo).iso' </dev/null >/dev/null 2>&1
trace=$out/trace.txt
trace_windows="Z:${trace//\//\\}"

# measure EXE NAME N: starts the program, waits for its trace, stops it, and
# keeps the trace as NAME.N.
measure() {
  rm -f "$trace" "$settings_dir/Kelb2Recomp.cfg"
  (cd "$app" && KELB2_TEST_STARTUP_TRACE=$trace_windows exec wine "$app/$1" </dev/null >/dev/null 2>&1) &
  bench_pid=$!
  local deadline=$((SECONDS + 60))
  until [[ -s $trace ]]; do
    if ((SECONDS >= deadline)) || ! kill -0 "$bench_pid" 2>/dev/null; then
      echo "startup: $1 did not show its first frame" >&2
      exit 1
    fi
    sleep 0.05
  done
  sleep 0.3
  kill "$bench_pid" 2>/dev/null || true
  wait "$bench_pid" 2>/dev/null || true
  bench_pid=
  cp "$trace" "$out/$2.$3"
}

rm -f "$out"/launcher.* "$out"/bare.*
for i in $(seq "$runs"); do
  measure Kelb2Recomp.exe launcher "$i"
  measure bare_window.exe bare "$i"
done

# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The first frame on screen: each trace's last mark.
on_screen() { for f in "$out/$1".*; do tail -n 1 "$f" | cut -f1; done | median; }
launcher_ms=$(on_screen launcher)
bare_ms=$(on_screen bare)

echo "Du lancement du processus à sa première image à l'écran, médiane de $runs démarrages (ms)"
printf '%-34s %10s\n' "lanceur" "$launcher_ms" "fenêtre Dear ImGui nue" "$bare_ms"
printf '%-34s %10s\n' "rapport" "$(awk -v a="$launcher_ms" -v b="$bare_ms" 'BEGIN { printf "%.2f", a / b }')"

# Phases in the launcher's order, each the median of its durations.
label() {
  case $1 in
    process) echo "chargement (Wine, DLL, C++)" ;;
    window) echo "classe et fenêtre" ;;
    device) echo "appareil Direct3D et swap chain" ;;
    imgui) echo "contexte Dear ImGui, style, COM" ;;
    settings) echo "réglages et emplacements" ;;
    kit) echo "vérification du kit" ;;
    install) echo "installation interrompue, 1re page" ;;
    fonts) echo "polices" ;;
    backend) echo "shaders et backends" ;;
    builder) echo "constructeur" ;;
    show) echo "affichage transparent (Wine)" ;;
    frame) echo "1re image : interface" ;;
    render) echo "1re image : rendu et présentation" ;;
    shown) echo "affichage" ;;
    shown-empty) echo "affichage, encore vide" ;;
    imgui-backend) echo "Dear ImGui, shaders et backends" ;;
    first-frame) echo "1re image : interface, rendu, présentation" ;;
    *) echo "$1" ;;
  esac
}
# phases NAME: each phase of NAME's traces in their order, with the median of
# its durations.
phases() {
  while IFS=$'\t' read -r _ phase; do
    duration=$(for f in "$out/$1".*; do
      awk -F'\t' -v p="$phase" '{ if ($2 == p) { print $1 - before; exit } before = $1 }' "$f"
    done | median)
    printf '  %-40s %8s\n' "$(label "$phase")" "$duration"
  done <"$out/$1.1"
}
echo
echo "Où va le démarrage (médianes, ms)"
echo "lanceur :"
phases launcher
echo "fenêtre nue :"
phases bare
