#!/usr/bin/env bash
# dlss_pins.sh [DIR] — prints the CMake cache settings that pin the two DLSS
# files found in DIR, laid out as in NVIDIA's DLSS repository
# (DIR/lib/Windows_x86_64/rel/nvngx_dlss.dll and DIR/LICENSE.txt): each file's
# size in bytes and Git blob id. DIR defaults to the reference kit's
# stand-ins. Use: cmake ... $(tools/refkit/dlss_pins.sh)
set -euo pipefail
dir=${1:-$(cd "$(dirname "$0")" && pwd)/dlss}

# What `git hash-object` gives, without needing git: SHA-1 of "blob <size>\0"
# followed by the content.
pin() {
  local name=$1 file=$2 size blob
  [[ -f $file ]] || { echo "dlss_pins.sh: $file is missing" >&2; exit 1; }
  size=$(wc -c <"$file")
  blob=$({ printf 'blob %d\0' "$size"; cat "$file"; } | sha1sum | cut -d' ' -f1)
  echo "-DKELB2_DLSS_${name}_SIZE=$size"
  echo "-DKELB2_DLSS_${name}_BLOB_SHA1=$blob"
}
pin DLL "$dir/lib/Windows_x86_64/rel/nvngx_dlss.dll"
pin LICENSE "$dir/LICENSE.txt"
