#!/usr/bin/env bash
# configure.sh DIR [native]: a Release build of the project without its tests,
# for the benchmarks: cross-compiled for Windows, or with the host compiler
# when "native" is given (the portable disc code).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?DIR}
toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake")
[[ ${2:-} == native ]] && toolchain=()
cmake -S "$root" -B "$dir" -G Ninja "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release -DKELB2_BUILD_TESTS=OFF >/dev/null
