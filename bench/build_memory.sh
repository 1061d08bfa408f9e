#!/usr/bin/env bash
# build_memory.sh: the launcher's resident memory under Wine and Xvfb, beside
# bare_window's (the least a Dear ImGui Win32 + Direct3D 11 program holds),
# measured in the same run: idle on the disc page, then at the peak of a build
# whose recompiler prints 2 000 lines and of one that prints 200 000. The log
# tail, the details and the log file's buffer keep a bounded number of lines:
# the second build must not need more than the first. Figures from
# /proc/PID/status (VmRSS now, VmHWM the peak), in MiB.
# The project's own CMake builds the programs (Release, cross) with the
# reference kit. Not a test; CI does not run it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/out/bench-memory
mkdir -p "$out"

if [[ -z ${KELB2_BENCH_DISPLAY:-} ]]; then
  KELB2_BENCH_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

"$root/scripts/setup.sh"
echo "Compilation du banc d'essai…" >&2
"$root/bench/configure.sh" "$out/cmake"
cmake --build "$out/cmake" --target Kelb2Recomp bare_window refkit make_disc >/dev/null

prefix=$out/wineprefix
. "$root/bench/wine_session.sh"

user_dir=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
settings_dir="$user_dir/AppData/Roaming/Kelb2 Vorovi"
game="$prefix/drive_c/Program Files/Kelb2PC"
app="$prefix/drive_c/Kelb2 Memoire"
iso_windows='C:\Kelb2 Memoire\Kelb 2.iso'
title="Kelb 2 Vorovi"

# mib PID FIELD: a figure of /proc/PID/status (VmRSS, VmHWM) in MiB.
mib() { awk -v k="$2:" '$1 == k { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# The wine process of the program whose Windows path ends with NAME.
wine_pid() {
  local pid=
  for _ in $(seq 60); do
    pid=$(pgrep -n -f "Kelb2 Memoire.$1") && break
    sleep 0.5
  done
  echo "$pid"
}

stop() {
  [[ -n $bench_pid ]] && kill "$bench_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
  bench_pid=
}

lay_out() {
  rm -rf "$app" "$settings_dir" "$game" "$user_dir/AppData/Local/Kelb2PC"
  mkdir -p "$app"
  cp "$out/cmake/app/Kelb2Recomp.exe" "$out/cmake/bench/bare_window.exe" "$app/"
  cp -r "$out/cmake/refkit/kit" "$out/cmake/refkit/server" "$out/cmake/refkit/curl.exe" "$app/"
  wine "$out/cmake/tools/make_disc/make_disc.exe" 'C:\Kelb2 Memoire\default.xex' "$iso_windows" </dev/null >/dev/null 2>&1
  # Microsoft's libraries in place and DLSS declined: "Continuer" starts the build.
  mkdir -p "$settings_dir" "$game/construction/msvc/VC/Tools/MSVC/14.44.35207" \
    "$game/construction/msvc/Windows Kits/10/Lib/10.0.26100.0"
  printf 'dlss=no\n' >"$settings_dir/Kelb2Recomp.cfg"
}

# wait_for TEXT FILE: until FILE holds TEXT, or two minutes.
wait_for() {
  local deadline=$((SECONDS + 120))
  until grep -qs -- "$1" "$2"; do
    if ((SECONDS >= deadline)); then
      echo "build_memory: \"$1\" never reached $2" >&2
      exit 1
    fi
    sleep 0.5
  done
}

# build LINES: the launcher started on the disc page, its idle figure taken,
# then a build whose recompiler prints LINES lines and waits; the peak once
# they are all in the log and drawn.
build() {
  lay_out
  (cd "$app" && REFKIT_KAVRIT="lines=$1;sleep=15000" exec wine "$app/Kelb2Recomp.exe" </dev/null >/dev/null 2>&1) &
  bench_pid=$!
  local window=
  for _ in $(seq 60); do
    window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) || true
    [[ -n $window ]] && break
    sleep 0.5
  done
  xdotool windowfocus --sync "$window"
  sleep 3
  local pid
  pid=$(wine_pid Kelb2Recomp.exe)
  idle=$(mib "$pid" VmRSS)
  # Disc page: the path field is one Shift+Tab back; an accepted disc leaves
  # the focus on "Continuer".
  xdotool key --delay 150 shift+Tab
  xdotool type --delay 20 "$iso_windows"
  xdotool key Return
  sleep 3
  xdotool key Return
  wait_for "ligne $1\$" "$game/construction/builder.log"
  # Drawn a few times with every line in.
  sleep 5
  peak[$1]=$(mib "$pid" VmHWM)
  stop
}

lay_out
(cd "$app" && exec wine "$app/bare_window.exe" </dev/null >/dev/null 2>&1) &
bench_pid=$!
sleep 8
bare_pid=$(wine_pid bare_window.exe)
bare_peak=$(mib "$bare_pid" VmHWM)
stop

declare -A peak
build 2000
idle_small=$idle
build 200000

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "Mémoire résidente (Mio) sous Wine"
printf '%-52s %10s %10s\n' "" "Mio" "rapport"
printf '%-52s %10s %10s\n' "fenêtre Dear ImGui nue (pic)" "$bare_peak" "1.00"
printf '%-52s %10s %10s\n' "lanceur, page du disque" "$idle_small" "$(ratio "$idle_small" "$bare_peak")"
printf '%-52s %10s %10s\n' "lanceur, pic d'une construction (2 000 lignes)" "${peak[2000]}" "$(ratio "${peak[2000]}" "$bare_peak")"
printf '%-52s %10s %10s\n' "lanceur, pic d'une construction (200 000 lignes)" "${peak[200000]}" "$(ratio "${peak[200000]}" "$bare_peak")"
printf '%-52s %10s\n' "200 000 lignes / 2 000 lignes" "$(ratio "${peak[200000]}" "${peak[2000]}")"
