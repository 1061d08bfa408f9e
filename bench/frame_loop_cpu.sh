#!/usr/bin/env bash
# frame_loop_cpu.sh [SECONDS]: the launcher's CPU time as a share of one core,
# read from its own process over SECONDS (20 by default) under Wine and Xvfb:
# idle on the folders page and on the disc page, while a build runs (the
# recompiler stand-in kept busy), then on the page of a finished build and on
# the ready page after it, each with the pointer away from the window
# and resting inside it (Wine then sends the window a system timer every
# 400 ms), and moving slowly across it (a step of 3 pixels every 30 ms, over
# the page's buttons and text). Each figure is printed beside that of a copy
# built to draw and present every refresh, as the frame loop did before it
# learned to wait for messages and to leave an unchanged picture alone, and
# measured in the same run. Targets: idle at most 3 %, building and a moving
# pointer at most 15 %.
# The project's own CMake builds both (Release, cross) with the reference kit.
# Not a test; CI does not run it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/out/bench-frame
seconds=${1:-20}
mkdir -p "$out"

if [[ -z ${KELB2_BENCH_DISPLAY:-} ]]; then
  KELB2_BENCH_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

"$root/scripts/setup.sh"
echo "Compilation du banc d'essai…" >&2
"$root/bench/configure.sh" "$out/cmake"
cmake --build "$out/cmake" --target Kelb2Recomp Kelb2Recomp_always_draw refkit make_disc >/dev/null

prefix=$out/wineprefix
. "$root/bench/wine_session.sh"

user_dir=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
settings_dir="$user_dir/AppData/Roaming/Kelb2 Vorovi"
game="$prefix/drive_c/Program Files/Kelb2PC"
app="$prefix/drive_c/Kelb2 Banc"
iso="$prefix/drive_c/Kelb2 Banc/Kelb 2.iso"
iso_windows='C:\Kelb2 Banc\Kelb 2.iso'
title="Kelb 2 Vorovi"

# CPU time (user and system) of a process, in clock ticks.
ticks() {
  local stat
  stat=$(cat "/proc/$1/stat")
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

# share PID: its CPU time over the next SECONDS, in percent of one core.
share() {
  local before after hz
  hz=$(getconf CLK_TCK)
  before=$(ticks "$1")
  sleep "$seconds"
  after=$(ticks "$1")
  awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * t / hz / s }'
}

# start EXE first|build [RECOMPILER]: a launcher laid out afresh beside the
# kit; "build" leaves Microsoft's libraries in place and DLSS declined, so that
# the disc page's "Continuer" starts the build. RECOMPILER tells the stand-in
# how to behave (kept busy when not given; "" for no pause).
start() {
  rm -rf "$app" "$settings_dir" "$game" "$user_dir/AppData/Local/Kelb2PC"
  mkdir -p "$app"
  cp "$1" "$app/Kelb2Recomp.exe"
  cp -r "$out/cmake/refkit/kit" "$out/cmake/refkit/server" "$out/cmake/refkit/curl.exe" "$app/"
  if [[ $2 == build ]]; then
    wine "$out/cmake/tools/make_disc/make_disc.exe" 'C:\Kelb2 Banc\default.xex' "$iso_windows" </dev/null >/dev/null 2>&1
    mkdir -p "$settings_dir" "$game/construction/msvc/VC/Tools/MSVC/14.44.35207" \
      "$game/construction/msvc/Windows Kits/10/Lib/10.0.26100.0"
    printf 'dlss=no\n' >"$settings_dir/Kelb2Recomp.cfg"
  fi
  (cd "$app" && REFKIT_KAVRIT="${3-sleep=600000}" exec wine "$app/Kelb2Recomp.exe" </dev/null >/dev/null 2>&1) &
  bench_pid=$!
  # Searched again when xdotool stops on a window that vanished meanwhile.
  window=
  for _ in $(seq 60); do
    window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) || true
    [[ -n $window ]] && break
    sleep 0.5
  done
  pointer_away
  xdotool windowfocus --sync "$window"
  sleep 3
  pid=$(pgrep -n -f 'Kelb2 Banc.Kelb2Recomp.exe')
}

pointer_away() {
  local width height
  read -r width height < <(xdotool getdisplaygeometry)
  xdotool mousemove $((width - 1)) $((height - 1))
}

# Near the window's bottom left corner, where no page has a widget to hover.
pointer_inside() {
  local geometry
  geometry=$(xdotool getwindowgeometry --shell "$window")
  local HEIGHT
  eval "$(grep HEIGHT <<<"$geometry")"
  xdotool mousemove --window "$window" 12 $((HEIGHT - 12))
  sleep 2
}

# Back and forth across the window's middle, slowly, until killed.
pointer_moving() {
  local geometry WIDTH HEIGHT
  geometry=$(xdotool getwindowgeometry --shell "$window")
  eval "$(grep -E 'WIDTH|HEIGHT' <<<"$geometry")"
  while :; do
    for x in $(seq 20 3 $((WIDTH - 20))) $(seq $((WIDTH - 20)) -3 20); do
      xdotool mousemove --window "$window" "$x" $((HEIGHT / 2 + (x % 90) - 45))
      sleep 0.03
    done
  done
}

# measure KEY: the share of the next SECONDS, pointer away, resting inside,
# then moving.
measure() {
  pointer_away
  sleep 1
  result[$variant,$1,away]=$(share "$pid")
  pointer_inside
  result[$variant,$1,inside]=$(share "$pid")
  pointer_moving &
  local mover=$!
  sleep 1
  result[$variant,$1,moving]=$(share "$pid")
  kill "$mover" 2>/dev/null || true
  wait "$mover" 2>/dev/null || true
  pointer_away
}

stop() {
  kill "$bench_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
  bench_pid=
}

# Disc page: "Choisir l'ISO…" (focused), "Parcourir dans le lanceur",
# "Retour", the path field: the last item, one Shift+Tab back. An accepted
# disc leaves the focus on "Continuer".
start_build() {
  xdotool key --delay 150 shift+Tab
  xdotool type --delay 20 "$iso_windows"
  xdotool key Return
  sleep 3
  xdotool key Return
}

# wait_for TEXT FILE WHY: until FILE holds TEXT, or a minute and a half.
wait_for() {
  local deadline=$((SECONDS + 90))
  until grep -qs -- "$1" "$2"; do
    if ((SECONDS >= deadline)); then
      echo "frame_loop_cpu: $3" >&2
      probe=$root/out/win/tests/app/walk_probe.exe
      [[ -f $probe ]] && wine "$probe" shot "$title" "Z:${out//\//\\}\\echec.png" </dev/null
      exit 1
    fi
    sleep 0.5
  done
}

declare -A result
for variant in Kelb2Recomp Kelb2Recomp_always_draw; do
  exe=$(find "$out/cmake" -name "$variant.exe" -print -quit)
  start "$exe" first
  measure folders
  stop

  start "$exe" build
  measure disc
  start_build
  wait_for '--build' "$game/construction/builder.log" "the build did not reach the compilation"
  sleep 2
  measure build
  stop

  # Ready: the recompiler stand-in does its work at once.
  start "$exe" build ""
  start_build
  wait_for 'kelb2.exe' "$game/kelb2-installation.txt" "the build did not finish"
  sleep 3
  measure built
  # "JOUER" (focused), then "Accueil".
  xdotool key --delay 150 Tab Return
  sleep 3
  measure ready
  stop
done

echo "% d'un cœur sur $seconds s"
printf '%-50s %10s %20s %8s\n' "" "lanceur" "dessin permanent" "rapport"
for state in folders disc build built ready; do
  for pointer in away inside moving; do
    case $state in
      folders) label="page des dossiers" ;;
      disc) label="page du disque" ;;
      build) label="pendant une construction" ;;
      built) label="construction terminée" ;;
      ready) label="page d'accueil (jeu prêt)" ;;
    esac
    case $pointer in
      away) label+=", pointeur ailleurs" ;;
      inside) label+=", pointeur sur la fenêtre" ;;
      moving) label+=", pointeur qui s'y déplace" ;;
    esac
    ours=${result[Kelb2Recomp,$state,$pointer]}
    ref=${result[Kelb2Recomp_always_draw,$state,$pointer]}
    ratio=$(awk -v a="$ours" -v b="$ref" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }')
    printf '%-50s %9s%% %19s%% %8s\n' "$label" "$ours" "$ref" "$ratio"
  done
done
