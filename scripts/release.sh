#!/usr/bin/env bash
# release.sh OUT_DIR [KIT_DIR] — builds the launcher as it ships, from a clean
# Release tree (out/release) without the test hooks, and lays out in OUT_DIR
# what a player downloads:
#   Kelb2Recomp-<version>-win64.zip  Kelb2Recomp.exe, LISEZMOI.txt,
#                                    LICENCES-TIERS.txt, and kit/ (a copy of
#                                    KIT_DIR) when KIT_DIR is given
#   Kelb2Recomp.exe                  the same executable, on its own
#   SHA256SUMS                       both files' SHA-256
# The same commit gives the same bytes in any folder: scripts/check-reproducible.sh.
#
# Set in the environment:
#   KELB2_DLSS_REPO=DIR      a clone of NVIDIA's DLSS repository at the pinned
#                            commit: its two files' pins go into the launcher
#                            (README, "NVIDIA DLSS pins"); without it the
#                            launcher never installs DLSS
#   KELB2_PROJECT_URL=URL    the project's address ("À propos", LISEZMOI.txt)
#   SOURCE_DATE_EPOCH=N      the executable's date (default: the last commit's)
#   KELB2_DEPS_DIR=DIR       where Dear ImGui is fetched to (default: out/deps)
#   KELB2_RELEASE_ALLOW_DIRTY=1  build even with uncommitted changes
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")

if (($# < 1 || $# > 2)); then
  echo "Usage : scripts/release.sh DOSSIER_DE_SORTIE [DOSSIER_DU_KIT]" >&2
  exit 2
fi
out=$(mkdir -p "$1" && cd "$1" && pwd)
kit=""
if (($# == 2)); then
  [[ -d $2 ]] || { echo "Pas de kit dans $2." >&2; exit 1; }
  kit=$(cd "$2" && pwd)
  [[ -f $kit/VERSION.txt ]] || echo "Attention : $kit n'a pas de VERSION.txt ; le lanceur dira « kit inconnu »." >&2
fi
build=$top/out/release
case $out/ in
  "$build"/*) echo "Le dossier de sortie ne peut pas être dans $build, qui est effacé à chaque fois." >&2; exit 1 ;;
esac

if [[ -n $(git -C "$top" status --porcelain --untracked-files=no 2>/dev/null) && ${KELB2_RELEASE_ALLOW_DIRTY:-} != 1 ]]; then
  echo "Des fichiers suivis ont des modifications non commitées : une version publiée doit être celle d'un commit." >&2
  echo "(KELB2_RELEASE_ALLOW_DIRTY=1 pour construire quand même.)" >&2
  exit 1
fi
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct)}

"$here/setup.sh"

settings=(-DKELB2_SOURCE_DATE_EPOCH="$epoch")
if [[ -n ${KELB2_DLSS_REPO:-} ]]; then
  dll=$KELB2_DLSS_REPO/lib/Windows_x86_64/rel/nvngx_dlss.dll
  # A clone without Git LFS holds a pointer of about 130 bytes, not the DLL.
  if [[ ! -f $dll ]] || (($(wc -c <"$dll") < 1000000)); then
    echo "$dll n'est pas la DLL de DLSS (Git LFS a-t-il récupéré les fichiers ?)." >&2
    exit 1
  fi
  pins=$("$top/tools/refkit/dlss_pins.sh" "$KELB2_DLSS_REPO")
  mapfile -t pins <<<"$pins"
  settings+=("${pins[@]}")
else
  echo "Attention : sans KELB2_DLSS_REPO, ce lanceur n'installera jamais NVIDIA DLSS." >&2
fi
[[ -n ${KELB2_PROJECT_URL:-} ]] && settings+=(-DKELB2_PROJECT_URL="$KELB2_PROJECT_URL")
[[ -n ${KELB2_DEPS_DIR:-} ]] && settings+=(-DKELB2_DEPS_DIR="$(cd "$KELB2_DEPS_DIR" && pwd)")

rm -rf "$build"
# The icon is drawn at build time by a Windows program, run under Wine.
"$here/wine-prefix.sh" "$build/wineprefix"
cmake -S "$top" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DKELB2_BUILD_TESTS=OFF -DKELB2_RELEASE=ON "${settings[@]}" >/dev/null
cmake --build "$build" --target Kelb2Recomp notices_check

exe=$build/app/Kelb2Recomp.exe
version=$(sed -n 's/^#define KELB2_VERSION "\(.*\)"$/\1/p' "$build/generated/kelb2_version.h")
url=$(sed -n 's/^#define KELB2_PROJECT_URL "\(.*\)"$/\1/p' "$build/generated/kelb2_version.h")
[[ $url == *example.org* ]] && echo "Attention : l'adresse du projet est encore $url (KELB2_PROJECT_URL)." >&2

# A test build obeys KELB2_TEST_* variables (one names the curl.exe to run):
# none of their names may be in what ships, in either encoding.
strings=x86_64-w64-mingw32-strings
if "$strings" -a "$exe" | grep -q KELB2_TEST_ || "$strings" -a -e l "$exe" | grep -q KELB2_TEST_; then
  echo "$exe contient encore le nom d'une variable de test (KELB2_TEST_…)." >&2
  exit 1
fi

# The zip's names, as links to what they hold: only the files' bytes can
# make two zips differ (deterministic_zip.sh).
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
ln -s "$exe" "$build/LISEZMOI.txt" "$build/LICENCES-TIERS.txt" "$stage/"
[[ -n $kit ]] && ln -s "$kit" "$stage/kit"
zip_name=Kelb2Recomp-$version-win64.zip
rm -f "$out/SHA256SUMS"
"$here/deterministic_zip.sh" "$epoch" "$out/$zip_name" "$stage"/*
cp "$exe" "$out/Kelb2Recomp.exe"
(cd "$out" && sha256sum "$zip_name" Kelb2Recomp.exe >SHA256SUMS)

echo "Version $version dans $out :"
cat "$out/SHA256SUMS"
