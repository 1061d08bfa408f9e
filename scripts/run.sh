#!/usr/bin/env bash
# run.sh [--keep] [ARGS...] — the demo: sets up the machine, builds the
# launcher (with the DLSS pins of the reference kit's stand-ins), lays it out
# in out/demo beside the reference kit with a reference disc image, and
# starts it under Wine. Each start is a first run (the demo's previous
# settings and folders are wiped) unless --keep is given; ARGS go to the
# launcher.
#
# With a display (DISPLAY set), the launcher opens there: walk the wizard up
# to "JOUER", which starts the demo game. Without one, it runs under Xvfb for
# a few seconds and leaves a picture of its first page in out/demo.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=$top/out/win-demo
demo=$top/out/demo

keep=no
if [[ ${1:-} == --keep ]]; then
  keep=yes
  shift
fi

"$here/setup.sh"
WINEPREFIX=$build/wineprefix
. "$here/wine-env.sh"
"$here/wine-prefix.sh" "$WINEPREFIX"

# Its own build folder: the test build keeps the DLSS pins empty.
# shellcheck disable=SC2046  # one cache setting per word
cmake -S "$top" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE="${KELB2_BUILD_TYPE:-RelWithDebInfo}" -DKELB2_BUILD_TESTS=ON \
  $("$top/tools/refkit/dlss_pins.sh") >/dev/null
cmake --build "$build" --target Kelb2Recomp refkit make_disc walk_probe

# The launcher as a user unpacks it: the executable beside its kit, and the
# curl.exe stand-in with the DLSS files it serves.
mkdir -p "$demo"
rm -rf "$demo/kit" "$demo/server"
cp "$build/app/Kelb2Recomp.exe" "$build/refkit/curl.exe" "$demo/"
cp -r "$build/refkit/kit" "$build/refkit/server" "$demo/"
iso="$demo/Kelb 2 (demo).iso"
windows_iso="Z:${iso//\//\\}"
wine "$build/tools/make_disc/make_disc.exe" "Z:${build//\//\\}\\default.xex" "$windows_iso" </dev/null >/dev/null

# Only this prefix's programs: a server first started without a display keeps
# failing to open windows on one.
wineserver -k 2>/dev/null || true

if [[ $keep == no ]]; then
  user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
  rm -rf "$user_dir/AppData/Roaming/Kelb2 Vorovi" "$user_dir/AppData/Local/Kelb2PC" \
    "$user_dir/Saved Games/Kelb2 Vorovi" "$WINEPREFIX/drive_c/Program Files/Kelb2PC"
fi

# The reference kit's recompiler pauses a few seconds, so that the build page
# can be watched; REFKIT_KAVRIT="" takes the pause away.
export REFKIT_KAVRIT=${REFKIT_KAVRIT-sleep=4000}
# The launcher runs the system's curl.exe by its full path; this test build
# takes the stand-in beside it from this setting instead.
export KELB2_TEST_CURL="Z:${demo//\//\\}\\curl.exe"

cat <<EOF
Démo : $demo
  Image disque à choisir sur la page « Ton exemplaire de Kelb 2 » :
    $windows_iso
  (tape ce chemin dans le champ « File name » de la fenêtre de choix)
EOF

if [[ -n ${DISPLAY:-} ]]; then
  exec wine "$demo/Kelb2Recomp.exe" "$@"
fi

# No display: a few seconds under Xvfb and a picture of the first page.
picture="$demo/premiere-page.png"
rm -f "$picture"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  wineserver -p </dev/null >/dev/null 2>&1
  wine "$1/Kelb2Recomp.exe" "${@:4}" </dev/null >/dev/null 2>&1 &
  wine "$2" settle "Kelb 2 Vorovi" "$3" </dev/null || echo "Pas de fenêtre du lanceur." >&2
  sleep 2
  wineserver -k 2>/dev/null || true' demo "$demo" "$build/tests/app/walk_probe.exe" "Z:${picture//\//\\}" "$@"
if [[ -f $picture ]]; then
  echo "Pas d'écran (DISPLAY vide) : le lanceur a tourné sous Xvfb ; sa première page est dans $picture"
else
  echo "Pas d'écran (DISPLAY vide) : le lanceur n'a pas montré de fenêtre sous Xvfb." >&2
  exit 1
fi
