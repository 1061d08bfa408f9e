#!/usr/bin/env bash
# check-reproducible.sh [KIT_DIR] — builds the release of HEAD twice, with
# scripts/release.sh, from two fresh clones in folders whose paths differ in
# length, one after the other, and compares the two SHA256SUMS: the
# executable and the zip must be the same bytes. Run it before each release
# (about twice the time of one release build: too long for the test command).
# On a difference it keeps both folders and shows where the executables differ.
# Uncommitted changes are not part of it: it checks HEAD.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
kit=()
if (($# == 1)); then
  kit=("$(cd "$1" && pwd)")
fi

[[ -n $(git -C "$top" status --porcelain --untracked-files=no) ]] &&
  echo "Attention : les modifications non commitées ne sont pas vérifiées (seul HEAD l'est)." >&2

work=$(mktemp -d "${TMPDIR:-/tmp}/kelb2-reproductible.XXXXXX")
clones=("$work/a" "$work/un dossier au nom bien plus long/b")
for clone in "${clones[@]}"; do
  git clone -q "$top" "$clone"
  # Dear ImGui as already fetched, copied rather than shared: each build
  # finds it under its own path, and nothing is downloaded twice.
  if compgen -G "$top/out/deps/imgui-*/imgui.h" >/dev/null; then
    mkdir -p "$clone/out/deps/apt"
    cp -a "$top"/out/deps/imgui-* "$clone/out/deps/"
    [[ -d $top/out/deps/apt/download ]] && cp -a "$top/out/deps/apt/download" "$clone/out/deps/apt/"
  fi
done

for i in 0 1; do
  echo "Construction $((i + 1)) sur 2 dans ${clones[i]}…"
  (unset KELB2_DEPS_DIR; "${clones[i]}/scripts/release.sh" "${clones[i]}/out/livraison" "${kit[@]}") >"$work/release-$i.log" 2>&1 ||
    { echo "La construction $((i + 1)) a échoué : $work/release-$i.log" >&2; exit 1; }
done

sums=("${clones[0]}/out/livraison/SHA256SUMS" "${clones[1]}/out/livraison/SHA256SUMS")
if cmp -s "${sums[0]}" "${sums[1]}"; then
  echo "Reproductible : deux constructions de $(git -C "$top" rev-parse --short HEAD) donnent les mêmes octets."
  cat "${sums[0]}"
  rm -rf "$work"
  exit 0
fi

echo "Les deux constructions diffèrent :" >&2
diff "${sums[0]}" "${sums[1]}" >&2 || true
objdump=x86_64-w64-mingw32-objdump
for i in 0 1; do
  "$objdump" -x "${clones[i]}/out/livraison/Kelb2Recomp.exe" >"$work/objdump-$i.txt"
done
diff "$work/objdump-0.txt" "$work/objdump-1.txt" | head -n 40 >&2 || true
cmp -l "${clones[0]}/out/livraison/Kelb2Recomp.exe" "${clones[1]}/out/livraison/Kelb2Recomp.exe" | head -n 20 >&2 || true
echo "Les deux arbres restent dans $work." >&2
exit 1
