#!/usr/bin/env bash
# run.sh: benchmarks of the disc check (SHA-1 throughput, Git blob ids, the
# whole check on a large sparse image), each printed as a ratio against a
# reference tool measured in the same run. SHA-1 is measured twice: as this
# CPU runs it, and with the SHA extensions off on both sides (our fallback
# path against OpenSSL with OPENSSL_ia32cap masking them), which is what the
# many PCs without them get. A native build with the host compiler (the
# project's own CMake): it measures the portable disc code.
# Not a test; CI does not run it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/out/bench
mkdir -p "$out"

if ! command -v openssl >/dev/null; then
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" apt-get install -y -q openssl
fi

"$root/bench/configure.sh" "$out/cmake" native
cmake --build "$out/cmake" --target disc_bench >/dev/null
"$out/cmake/bench/disc_bench" "$out/work"
rm -rf "$out/work"
