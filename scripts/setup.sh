#!/usr/bin/env bash
# Installs what building and testing the launcher needs on Debian 12.
# Safe to run again: apt is only called when a package is missing.
set -euo pipefail

packages=(
  # Windows cross toolchain (posix thread model) and resources compiler
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  # build tools and GoogleTest's sources
  cmake ninja-build googletest
  # running the Windows programs; Direct3D 11 under Xvfb needs Mesa's DRI drivers
  wine wine64 libgl1-mesa-dri xvfb xauth
  # typing into the launcher's window in the walk-through test
  xdotool
  # the font of the title in the Steam entry's pictures, drawn at build time
  fonts-liberation
  # fetching Dear ImGui's Debian source package
  ca-certificates xz-utils debian-archive-keyring
  # the release's zip (scripts/release.sh), read back by its test
  zip unzip
  # native builds of the portable parsers: sanitizers and libFuzzer
  clang libclang-rt-dev
  # a real TOML parser that reads back what the tests write (header-only)
  libtomlplusplus-dev
)

# npm fetches the real CMake and Ninja of the reference kit; the machine's own
# Node.js and npm are used when there are some.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  echo "Installation des paquets : ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
fi
