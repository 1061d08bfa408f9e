#!/usr/bin/env bash
# deterministic_zip.sh EPOCH ZIP PATH... — writes ZIP holding each PATH (a
# file, or a folder with all it holds) under its own name, so that the same
# contents give the same bytes whatever their dates, modes, owners and the
# order they were written in: entries sorted by name, every one dated EPOCH
# (seconds since 1970, taken as UTC), files 644 and folders 755, no extra
# fields (zip -X). Symbolic links are followed.
set -euo pipefail
if (($# < 3)); then
  echo "Usage : scripts/deterministic_zip.sh EPOCH ZIP CHEMIN..." >&2
  exit 2
fi
epoch=$1
zip_file=$(mkdir -p "$(dirname "$2")" && cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for path in "$@"; do
  cp -rL "$path" "$stage/"
done
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
find "$stage" -exec touch -h -d "@$epoch" {} +
rm -f "$zip_file"
(cd "$stage" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort | TZ=UTC zip -X -9 -q -@ "$zip_file")
