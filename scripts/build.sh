#!/usr/bin/env bash
# build.sh [BUILD_DIR [TARGET...]] — installs what is missing, then configures and
# builds the Windows launcher and its tests with mingw-w64 (default: out/win, all).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
out=${1:-$top/out/win}
shift || true

"$here/setup.sh"
# Test discovery runs the test programs under Wine while building: the prefix
# must exist first.
"$here/wine-prefix.sh" "$out/wineprefix"

cmake -S "$top" -B "$out" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE="${KELB2_BUILD_TYPE:-RelWithDebInfo}" -DKELB2_BUILD_TESTS=ON >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$out" "${targets[@]}"
