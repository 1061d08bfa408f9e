#!/usr/bin/env bash
# run.sh — sets up the machine, builds the launcher and starts it under Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
out=$top/out/win

"$here/build.sh" "$out" Kelb2Recomp
exec "$here/wine-run.sh" "$out/wineprefix" "$out/app/Kelb2Recomp.exe" "$@"
