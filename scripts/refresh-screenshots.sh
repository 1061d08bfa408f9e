#!/usr/bin/env bash
# refresh-screenshots.sh [BUILD_DIR] — copies the pictures the last test run
# took of the real launcher (BUILD_DIR/tests/app/screenshots, out/win by
# default) and the Steam entry's pictures the build drew into docs/screenshots,
# where the README shows them. Run it after
# scripts/test.sh when the pictures are meant to change; commit the result.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
shots=${1:-$top/out/win}/tests/app/screenshots
compgen -G "$shots/*.png" >/dev/null || { echo "Aucune capture dans $shots : lance d'abord scripts/test.sh." >&2; exit 1; }
mkdir -p "$top/docs/screenshots"
cp "$shots"/*.png "$top/docs/screenshots/"
# The Steam entry's pictures, as the build drew them.
cp "${1:-$top/out/win}"/app/steam_*.png "$top/docs/screenshots/"
echo "Captures copiées dans docs/screenshots ($(ls "$shots"/*.png | wc -l) fichiers)."
