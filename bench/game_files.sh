#!/usr/bin/env bash
# game_files.sh [RUNS]: the launcher's work on a game of 1 501 files (300 MB)
# under Wine, timed inside its own code, each against its reference measured
# in the same run, in turn RUNS times (5 by default; the files read once
# first, so that all read from the cache):
#   - the install step over an installed game (staging with the SHA-1 of what
#     it writes, the journalled swap, the old files' removal) against a plain
#     CopyFileW of the same files into an empty folder (target: at most 1,5);
#   - "Vérifier l'installation" against sha1sum of the same files on the
#     Linux side (target: at most 1,5).
# The project's own CMake builds it (Release, cross). Not a test; CI does not
# run it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/out/bench-win
runs=${1:-5}
mkdir -p "$out"

"$root/scripts/setup.sh"
echo "Compilation du banc d'essai…" >&2
"$root/bench/configure.sh" "$out/cmake"
cmake --build "$out/cmake" --target game_files_bench >/dev/null

prefix=$out/wineprefix
. "$root/bench/wine_session.sh"
base=$out/fichiers-du-jeu
trap 'end_wine_session; rm -rf "$base"' EXIT

bench=$out/cmake/bench/game_files_bench.exe
base_windows=$(winepath -w "$base")
rm -rf "$base"
wine "$bench" make "$base_windows" 1501 300
wine "$bench" install "$base_windows" >/dev/null
cat "$base"/Jeu/construction/objets/bin/* "$base"/Jeu/*.dll >/dev/null

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
install=() copy=() verify=() sha1sum=()
for _ in $(seq "$runs"); do
  install+=("$(wine "$bench" install "$base_windows")")
  copy+=("$(wine "$bench" copy "$base_windows")")
  verify+=("$(wine "$bench" verify "$base_windows")")
  start=$(date +%s.%N)
  (cd "$base/Jeu" && sha1sum -- *.exe *.dll >/dev/null)
  sha1sum+=("$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')")
done
row() {
  local ours reference
  ours=$(printf '%s\n' "${!2}" | median)
  reference=$(printf '%s\n' "${!3}" | median)
  printf '%-48s %8s %8s %8s\n' "$1" "$ours" "$reference" "$(awk -v a="$ours" -v b="$reference" 'BEGIN { printf "%.2f", a / b }')"
}
echo "1 501 fichiers (300 Mo) sous Wine, médiane de $runs essais (s)"
printf '%-48s %8s %8s %8s\n' "" "lanceur" "référence" "rapport"
row "installation par-dessus le jeu / copie CopyFileW" 'install[@]' 'copy[@]'
row "Vérifier l'installation / sha1sum (Linux)" 'verify[@]' 'sha1sum[@]'
