#!/usr/bin/env bash
# release.sh OUT_DIR [KIT_DIR] — builds the launcher as it ships, from a clean
# Release tree (out/release) without the test hooks, and lays out in OUT_DIR
# what a player downloads:
#   Kelb2Recomp-<version>-win64.zip  Kelb2Recomp.exe, LISEZMOI.txt,
#                                    LICENCES-TIERS.txt and kit/ (a copy of
#                                    KIT_DIR, which must hold every file the
#                                    launcher checks at start)
#   …-win64-sans-kit.zip             the same without KIT_DIR: a launcher that
#                                    cannot build until a kit is put beside it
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
#   KELB2_RELEASE_CHECK_ONLY=1   check the arguments, print the zip's name
#                                and stop before building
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
  # What the launcher checks at start (config/kit.cpp): a kit without one of
  # them ships a launcher that refuses to build.
  for file in project/CMakeLists.txt project/kelb2_manifest.toml sdk/bin/kavrit.exe tools/llvm/bin/clang++.exe \
    tools/llvm/bin/lld-link.exe tools/cmake/bin/cmake.exe tools/ninja/ninja.exe tools/xwin/xwin.exe; do
    if [[ ! -f $kit/$file ]]; then
      echo "Le kit $kit est incomplet : il y manque $file. Le lanceur refuserait de construire le jeu." >&2
      exit 1
    fi
  done
  [[ -f $kit/VERSION.txt ]] || echo "Attention : $kit n'a pas de VERSION.txt ; le lanceur dira « kit inconnu »." >&2
fi
# Without a kit the zip says so in its name, and this script says it loudly:
# its launcher only shows how to get the whole zip.
suffix=""
if [[ -z $kit ]]; then
  suffix=-sans-kit
  {
    echo "################################################################"
    echo "ATTENTION : pas de DOSSIER_DU_KIT, le .zip sera SANS KIT."
    echo "Son lanceur ne peut pas construire le jeu ; il est nommé …-sans-kit.zip."
    echo "################################################################"
  } >&2
fi
version=$(sed -n 's/^project([A-Za-z0-9]* VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
zip_name=Kelb2Recomp-$version-win64$suffix.zip
if [[ ${KELB2_RELEASE_CHECK_ONLY:-} == 1 ]]; then
  echo "$zip_name"
  exit 0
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
built_version=$(sed -n 's/^#define KELB2_VERSION "\(.*\)"$/\1/p' "$build/generated/kelb2_version.h")
[[ $built_version == "$version" ]] || { echo "Version construite $built_version, attendue $version." >&2; exit 1; }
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
rm -f "$out/SHA256SUMS"
"$here/deterministic_zip.sh" "$epoch" "$out/$zip_name" "$stage"/*
cp "$exe" "$out/Kelb2Recomp.exe"
(cd "$out" && sha256sum "$zip_name" Kelb2Recomp.exe >SHA256SUMS)

echo "Version $version dans $out :"
cat "$out/SHA256SUMS"
[[ -n $kit ]] || echo "ATTENTION : $zip_name n'a pas de kit : son lanceur ne peut pas construire le jeu." >&2
