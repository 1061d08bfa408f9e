#!/usr/bin/env bash
# make_kit.sh BIN_DIR OUT_DIR [--no-dlss]
# Assembles the reference kit in OUT_DIR/kit from the programs built in
# BIN_DIR (refkit_tool.exe, kelb2.exe, kelb2_runtime.dll): every file the
# launcher checks, each tool in its place. Next to the kit, where the
# launcher goes, it leaves the curl.exe stand-in with the folder it serves
# (server/: the DLSS stand-in files at the paths of NVIDIA's repository at the
# pinned commit) and refkit_tool.exe for tests that run a steerable program
# directly.
set -euo pipefail
bin=${1:?BIN_DIR}
out=${2:?OUT_DIR}
dlss=yes
[[ ${3:-} == --no-dlss ]] && dlss=no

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
mkdir -p "$kit"/{project/game,sdk/bin,redist,tools/llvm/bin,tools/cmake/bin,tools/ninja,tools/xwin}

cat >"$kit/VERSION.txt" <<'TXT'
Kelb 2 Vorovi — kit de référence (tests et démonstration)
Commit: 0000000000000000000000000000000000000000-refkit
TXT

cat >"$kit/project/CMakeLists.txt" <<'TXT'
# Reference project. The reference kit's cmake.exe does not read this file:
# its build "links" bin/kelb2.exe from the demo game in game/.
cmake_minimum_required(VERSION 3.25)
project(kelb2 C CXX)
TXT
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
cp "$tool" "$kit/tools/cmake/bin/cmake.exe"
cp "$tool" "$kit/tools/ninja/ninja.exe"
cp "$tool" "$kit/tools/xwin/xwin.exe"

cp "$tool" "$out/curl.exe"
cp "$tool" "$out/refkit_tool.exe"

# The commit the launcher pins (builder/dlss_files.h).
dlss_commit=9981c6350dc58c0ce21f024fd65e31e851c31689
server=$out/server/NVIDIA/DLSS/$dlss_commit
rm -rf "$out/server"
mkdir -p "$server/lib/Windows_x86_64/rel"
stand_ins=$(cd "$(dirname "$0")" && pwd)/dlss
cp "$stand_ins/LICENSE.txt" "$server/LICENSE.txt"
cp "$stand_ins/lib/Windows_x86_64/rel/nvngx_dlss.dll" "$server/lib/Windows_x86_64/rel/nvngx_dlss.dll"
