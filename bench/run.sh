#!/usr/bin/env bash
# run.sh: benchmarks of the disc check (SHA-1 throughput, Git blob ids, the
# whole check on a large sparse image), each printed as a ratio against a
# reference tool measured in the same run. A native build with the host
# compiler: it measures the portable disc code. Not a test; CI does not run it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/out/bench
mkdir -p "$out"

if ! command -v openssl >/dev/null; then
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" apt-get install -y -q openssl
fi

c++ -std=c++20 -O2 -DNDEBUG -I"$root" \
  "$root"/disc/*.cpp "$root/tools/make_disc/make_disc.cpp" "$root/bench/disc_bench.cpp" \
  -o "$out/disc_bench"
"$out/disc_bench" "$out/work"
rm -rf "$out/work"
