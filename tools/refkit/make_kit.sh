#!/usr/bin/env bash
# make_kit.sh BIN_DIR TOOLS_DIR OUT_DIR [--no-dlss]
# Assembles the reference kit in OUT_DIR/kit from the programs built in
# BIN_DIR (refkit_tool.exe, kelb2.exe, kelb2_runtime.dll) and the real Windows
# CMake and Ninja in TOOLS_DIR (scripts/fetch_kit_tools.sh): every file the
# launcher checks, each tool in its place, and a real game project. Next to
# the kit, where the launcher goes, it leaves the curl.exe stand-in with the
# folder it serves (server/: the DLSS stand-in files at the paths of NVIDIA's
# repository at the pinned commit) and refkit_tool.exe for tests that run a
# steerable program directly, or put it in place of CMake for a failure the
# real one cannot be made to produce.
set -euo pipefail
bin=${1:?BIN_DIR}
tools=${2:?TOOLS_DIR}
out=${3:?OUT_DIR}
dlss=yes
[[ ${4:-} == --no-dlss ]] && dlss=no
[[ -f $tools/cmake/bin/cmake.exe && -f $tools/ninja/ninja.exe ]] ||
  { echo "make_kit.sh: CMake or Ninja missing in $tools (scripts/fetch_kit_tools.sh)" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)

for f in refkit_tool.exe kelb2.exe kelb2_runtime.dll; do
  [[ -f $bin/$f ]] || { echo "make_kit.sh: $bin/$f is missing" >&2; exit 1; }
done

# Stripped copies: a kit holds a dozen of them and tests copy kits around.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
strip=${STRIP:-x86_64-w64-mingw32-strip}
for f in refkit_tool.exe kelb2.exe kelb2_runtime.dll; do
  if command -v "$strip" >/dev/null; then
    "$strip" -o "$work/$f" "$bin/$f"
  else
    cp "$bin/$f" "$work/$f"
  fi
done
bin=$work
tool=$bin/refkit_tool.exe

kit=$out/kit
rm -rf "$kit"
mkdir -p "$kit"/{project/game,sdk/bin,redist,tools/llvm/bin,tools/xwin}

cat >"$kit/VERSION.txt" <<'TXT'
Kelb 2 Vorovi — kit de référence (tests et démonstration)
Commit: 0000000000000000000000000000000000000000-refkit
TXT

cp "$here/project/CMakeLists.txt" "$kit/project/CMakeLists.txt"
cat >"$kit/project/kelb2_manifest.toml" <<'TXT'
[title]
name = "Kelb 2"
title_id = "4B4C0002"
TXT
cp "$bin/kelb2.exe" "$kit/project/game/kelb2.exe"
cp "$bin/kelb2_runtime.dll" "$kit/project/game/kelb2_engine.dll"
printf '# SDL game controller mappings (kit de référence)\n' >"$kit/project/game/gamecontrollerdb.txt"

cp "$tool" "$kit/sdk/bin/kavrit.exe"
[[ $dlss == yes ]] && printf 'NVIDIA DLSS supported\n' >"$kit/sdk/DLSS.txt"
cp "$bin/kelb2_runtime.dll" "$kit/redist/kelb2_redist.dll"

for name in clang clang++ lld-link llvm-rc llvm-ar; do
  cp "$tool" "$kit/tools/llvm/bin/$name.exe"
done
cp -r "$tools/cmake" "$kit/tools/cmake"
cp -r "$tools/ninja" "$kit/tools/ninja"
cp "$tool" "$kit/tools/xwin/xwin.exe"

cp "$tool" "$out/curl.exe"
cp "$tool" "$out/refkit_tool.exe"

# The commit the launcher pins (builder/dlss_files.h).
dlss_commit=9981c6350dc58c0ce21f024fd65e31e851c31689
server=$out/server/NVIDIA/DLSS/$dlss_commit
rm -rf "$out/server"
mkdir -p "$server/lib/Windows_x86_64/rel"
stand_ins=$here/dlss
cp "$stand_ins/LICENSE.txt" "$server/LICENSE.txt"
cp "$stand_ins/lib/Windows_x86_64/rel/nvngx_dlss.dll" "$server/lib/Windows_x86_64/rel/nvngx_dlss.dll"
