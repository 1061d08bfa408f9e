#!/usr/bin/env bash
# first_run_walk.sh LAUNCHER REFKIT_DIR MAKE_DISC PROBE PREFIX SHOTS_DIR
#
# A first run as a person makes it, with the keyboard only: the real
# Kelb2Recomp.exe beside the reference kit, in a Wine prefix of its own whose
# launcher traces are wiped first (no settings, default folders absent), under
# an X display. Keys are typed with xdotool: Tab and Shift+Tab to move, Space to tick or
# press, Return to press, and the disc image path typed into the real file
# dialog. Each page gives the focus to its primary button (else its first
# item) as it opens, so Tab, Space and Return work at once. The walk goes folders page → disc page → DLSS page → Microsoft page
# → build → "Le jeu est prêt !" → ready page → JOUER, then checks the
# settings file, kelb2.toml, the installed files and the arguments the demo
# game received. Started again, it rebuilds with a build command that fails,
# and the failure page is pictured too. A picture of each page lands in
# SHOTS_DIR (walk-*.png).
set -euo pipefail

# A display of its own, roomy enough for the window at a Steam Deck's size.
if [[ -z ${KELB2_WALK_DISPLAY:-} ]]; then
  KELB2_WALK_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1600x1200x24" bash "$0" "$@"
fi

launcher=$(realpath -m "${1:?LAUNCHER}")
refkit=$(realpath -m "${2:?REFKIT_DIR}")
make_disc=$(realpath -m "${3:?MAKE_DISC}")
probe=$(realpath -m "${4:?PROBE}")
prefix=$(realpath -m "${5:?PREFIX}")
shots=$(realpath -m "${6:?SHOTS_DIR}")
here=$(cd "$(dirname "$0")" && pwd)
scripts=$(cd "$here/../../scripts" && pwd)

for tool in xdotool wine wineserver; do
  command -v "$tool" >/dev/null || { echo "first_run_walk: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done

WINEPREFIX=$prefix
. "$scripts/wine-env.sh"
"$scripts/wine-prefix.sh" "$prefix"

launcher_pid=
finish() {
  local status=$?
  [[ -n $launcher_pid ]] && kill "$launcher_pid" 2>/dev/null || true
  # Only this prefix's server: the programs this walk started under it.
  wineserver -k 2>/dev/null || true
  if ((status != 0)); then
    echo "--- launcher output" >&2
    cat "${work:-/nonexistent}/launcher.out" >&2 2>/dev/null || true
    echo "--- builder.log" >&2
    cat "${game:-/nonexistent}/construction/builder.log" >&2 2>/dev/null || true
  fi
  exit "$status"
}
trap finish EXIT

fail() {
  echo "first_run_walk: $*" >&2
  exit 1
}

# Windows form of a path inside the prefix's drive C:.
windows_path() {
  local p=${1#"$prefix/drive_c"}
  p=${p//\//\\}
  echo "C:$p"
}

# The known folders of this prefix, as Wine lays them out for this user.
user_dir=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
[[ -d $user_dir ]] || fail "no user folder in $prefix"
user_name=$(basename "$user_dir")
settings_file="$user_dir/AppData/Roaming/Kelb2 Vorovi/Kelb2Recomp.cfg"
game="$prefix/drive_c/Program Files/Kelb2PC"
cache="$user_dir/AppData/Local/Kelb2PC"
saves="$user_dir/Saved Games/Kelb2 Vorovi"
# Where the person unpacked the launcher and keeps the disc image, and the
# walk's own notes: fixed places on drive C:, so that the pictures show the
# same paths from one run to the next.
app="$prefix/drive_c/Kelb2 Vorovi"
iso="$prefix/drive_c/Disques/Kelb 2 (copie).iso"
work="$prefix/drive_c/kelb2-walk"
rm -rf "$(dirname "$settings_file")" "$game" "$cache" "$saves" "$app" "$(dirname "$iso")" "$work"
mkdir -p "$app" "$(dirname "$iso")" "$work"

# One wine server for the walk, started away from ctest's pipes.
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1

# The launcher as unpacked by a user: the executable beside its kit, and the
# curl.exe stand-in with the files it serves.
cp "$launcher" "$app/Kelb2Recomp.exe"
cp -r "$refkit/kit" "$refkit/server" "$refkit/curl.exe" "$app/"

# The reference disc image; its name has blanks.
wine "$make_disc" "$(windows_path "$work/default.xex")" "$(windows_path "$iso")" </dev/null >/dev/null 2>&1 ||
  fail "make_disc could not write the reference disc"
iso_windows=$(windows_path "$iso")

mkdir -p "$shots"
rm -f "$shots"/walk-*.png
shot_dir_windows="Z:${shots//\//\\}"

title="Kelb 2 Vorovi"
last_shot=
# settle NAME: waits until the launcher's window shows a new, still picture
# and keeps it as SHOTS_DIR/walk-NAME.png.
settle() {
  local file="$shot_dir_windows\\walk-$1.png"
  if [[ -n $last_shot ]]; then
    wine "$probe" settle "$title" "$file" "$last_shot" </dev/null || fail "page $1: the window did not settle"
  else
    wine "$probe" settle "$title" "$file" </dev/null || fail "page $1: the window did not settle"
  fi
  last_shot=$file
}

keys() { xdotool key --clearmodifiers --delay 150 "$@"; }

# at_size NAME WIDTH HEIGHT: the page again with the window's client area at
# that size (a Steam Deck's screen, the smallest window allowed), then back
# to the size it opened at.
at_size() {
  wine "$probe" size "$title" "$2" "$3" </dev/null || fail "page $1: the window kept its size"
  settle "$1"
  wine "$probe" size "$title" "$client_width" "$client_height" </dev/null
  sleep 1
}

# wait_for SECONDS DESCRIPTION COMMAND...: polls until the command succeeds.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || fail "waited ${seconds} s for $what"
    sleep 0.2
  done
}

# visible_window SECONDS NAME_PATTERN: the X id of the first visible window
# whose name matches, waiting for it. xdotool gives up with an X error when a
# window it is looking at vanishes meanwhile, which Wine's short-lived windows
# do while a program starts: the search is then made again.
visible_window() {
  local deadline=$((SECONDS + $1)) found
  while ((SECONDS < deadline)); do
    found=$(timeout $((deadline - SECONDS + 1)) xdotool search --sync --onlyvisible --name "$2" 2>/dev/null | head -n 1) || true
    [[ -n $found ]] && { echo "$found"; return 0; }
    sleep 0.2
  done
  return 1
}

# start_launcher NAME=VALUE...: starts the launcher from the walk's folder
# with these variables for the kit's programs, and gives its window the
# keyboard; the pointer stays off the window, so that nothing shows as hovered.
# Read as often as can be from its showing, the window must never be of one
# colour: shown before it was drawn.
start_launcher() {
  local first_picture="$work/premiere-image.png"
  wine "$probe" first "$title" 2 "$(windows_path "$first_picture")" </dev/null &
  local first_pid=$!
  (cd "$work" && exec env "$@" wine "$app/Kelb2Recomp.exe" </dev/null >"$work/launcher.out" 2>&1) &
  launcher_pid=$!
  wait "$first_pid" || fail "the window showed before it was drawn ($first_picture)"
  window=$(visible_window 60 "^$title\$") ||
    fail "no window titled \"$title\""
  read -r screen_width screen_height < <(xdotool getdisplaygeometry)
  xdotool mousemove $((screen_width - 1)) $((screen_height - 1))
  xdotool windowfocus --sync "$window"
}

# close_launcher [button]: Alt+F4, or with "button" as the title bar's close
# button does it, and the launcher must end, with status 0.
close_launcher() {
  if [[ ${1:-} == button ]]; then
    wine "$probe" close "$title" </dev/null || fail "no launcher window to close"
  else
    keys alt+F4
  fi
  for _ in $(seq 150); do kill -0 "$launcher_pid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$launcher_pid" 2>/dev/null && fail "the launcher did not close"
  local status=0
  wait "$launcher_pid" || status=$?
  launcher_pid=
  ((status == 0)) || fail "the launcher ended with $status"
}

# The game stand-in writes what it received there and exits at once; the
# recompiler takes its time, so that the build page can be seen working and
# the compilation has a rate (half a minute into the step) for its estimate.
report="$work/jeu.txt"
start_launcher REFKIT_GAME_REPORT="$(windows_path "$report")" REFKIT_KAVRIT="sleep=40000"
# The window opens at 880 x 680 on a monitor at 100 %: the client area is
# that less the frame.
client_width=872
client_height=653

# Tab goes round the page's items in order, from the last back to the first,
# and passes over greyed-out buttons.

# --- Folders page: "Changer…" and "Parcourir dans le lanceur" (game), the
# same two (cache), the clean-up box, "Continuer" (focused). Default folders
# kept, build objects deleted at the end.
settle 01-dossiers
at_size 01-dossiers-1280x800 1280 800
at_size 01-dossiers-640x480 640 480
keys Tab Tab Tab Tab Tab space Tab Return
wait_for 30 "the settings file" test -f "$settings_file"

# --- Disc page: "Choisir l'ISO…" (focused), "Parcourir dans le lanceur",
# "Retour", the path field.
settle 02-iso
keys Return
dialog_title="Choisis l'ISO de ton Kelb 2 (Xbox 360)"
dialog=$(visible_window 30 "^Choisis l.ISO de ton Kelb 2") ||
  fail "the file dialog did not open"
wine "$probe" shot "$dialog_title" "$shot_dir_windows\\walk-03-fichier.png" </dev/null ||
  fail "no picture of the file dialog"
# The file name box has the dialog's focus; the path is typed there.
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "$iso_windows"
keys Return
wine "$probe" gone "$dialog_title" </dev/null || fail "the file dialog did not close"
xdotool windowfocus --sync "$window"
# Accepted as the tested version: "Continuer" has the focus.
settle 04-iso-reconnu
keys Return

# --- DLSS page: "Lire la licence de NVIDIA" (focused), the licence box,
# "Installer DLSS et continuer" (greyed out), "Continuer sans DLSS", "Retour".
settle 05-dlss
keys Tab Tab Return
wait_for 30 "the DLSS choice to be saved" grep -qx "dlss=no" "$settings_file"

# --- Microsoft page: "Lire la licence de Microsoft" (focused), the licence
# box, "Lancer la construction" (greyed out until the box is ticked), "Retour".
settle 06-microsoft
at_size 06-microsoft-640x480 640 480
keys Tab space Tab Return
# Ninja names the recompilation once it is done, 40 s into the step: from
# then on the step has a rate and the page its estimate, for the few seconds
# the rest of the compilation takes.
wait_for 60 "the build to reach the compilation" \
  grep -qs "Recompilation de default.xex" "$game/construction/builder.log"
sleep 0.5
wine "$probe" shot "$title" "$shot_dir_windows\\walk-07-construction.png" </dev/null
# The build may end before the next picture: the page that follows is not
# compared with this one.
last_shot=
wait_for 120 "the build to finish" grep -q "^kit_built=." "$settings_file"
# The settings are recorded just before the run's last line; the page shows
# the outcome after that line.
wait_for 30 "the end of the build's log" grep -qx "Construction terminée." "$game/construction/builder.log"
sleep 1

# --- "Le jeu est prêt !": "JOUER" (focused), "Accueil", "Détails".
settle 08-pret
keys Tab Return

# --- Ready page: "JOUER" (focused). Escape there has nowhere to go back to
# and must leave the focus where it was.
settle 09-accueil
at_size 09-accueil-1280x800 1280 800
keys Escape Return
wait_for 30 "the game to start" grep -qs "kelb2.toml :" "$report"
# The launcher stepped aside while the game ran and is back, drawn.
window=$(visible_window 30 "^$title\$") || fail "the launcher did not come back after the game"
settle 10-bonne-course

# --- Closed as a person closes it; it leaves nothing of the UI library behind.
# Shown again after the game, the window gets no keyboard back from Wine on a
# display without a window manager: its close button closes it.
close_launcher button
[[ ! -e $app/imgui.ini && ! -e $work/imgui.ini ]] || fail "imgui.ini was written"

# --- What the walk left behind.
problems=0
expect() {  # expect DESCRIPTION EXPECTED ACTUAL
  [[ $2 == "$3" ]] && return 0
  problems=$((problems + 1))
  printf '%s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3" >&2
}
toml_path() { local p=${1//\\/\\\\}; echo "\"${p//\"/\\\"}\""; }

cache_windows="C:\\users\\$user_name\\AppData\\Local\\Kelb2PC"
saves_windows="C:\\users\\$user_name\\Saved Games\\Kelb2 Vorovi"
game_windows="C:\\Program Files\\Kelb2PC"
xex_sha1=$(sha1sum "$work/default.xex" | cut -d' ' -f1)
kit_version=$(sed -n 's/^Commit:[[:space:]]*//p' "$app/kit/VERSION.txt" | tr -d '\r')

expect "settings file" "iso=$iso_windows
game_dir=
cache_dir=
clean_after=1
sha1=$xex_sha1
kit_built=$kit_version
dlss=no" "$(cat "$settings_file")"

expect "kelb2.toml" "[title]
game_root = $(toml_path "$iso_windows")

[app]
cache_root = $(toml_path "$cache_windows")
user_root = $(toml_path "$saves_windows")" "$(cat "$game/kelb2.toml")"

expect "installed files" "construction
gamecontrollerdb.txt
kelb2-installation.txt
kelb2.exe
kelb2.toml
kelb2_engine.dll
kelb2_redist.dll" "$(cd "$game" && ls -1)"
expect "build objects deleted" "" "$(ls -d "$game/construction/objets" 2>/dev/null)"
expect "cache and saves folders" "yes yes" "$([[ -d $cache ]] && echo yes) $([[ -d $saves ]] && echo yes)"

expect "what the game received" "Arguments :
  --title.game_root=$iso_windows
  --app.cache_root=$cache_windows
  --app.user_root=$saves_windows

Dossier de travail : $game_windows" "$(tr -d '\r' <"$report" | sed -n '/^Arguments :/,/^Dossier de travail/p')"

((problems == 0)) || fail "$problems check(s) failed"

# --- A rebuild that fails, as a person meets it: the launcher started again,
# the recompiler stops on an instruction it does not know. Ninja names what
# failed; the page quotes it.
start_launcher \
  REFKIT_KAVRIT="say=kavrit: erreur : default.xex, fonction 0x82451A30 : instruction inconnue 0x7C0004AC;exit=1"

# Ready page: "JOUER" (focused), "Reconstruire le jeu".
settle 11-accueil
keys Tab Return
# Disc page, the recorded image checked again: "Continuer" has the focus.
settle 12-iso-reconstruire
keys Return
# "La construction a échoué": "Réessayer" (focused), the message, the log.
settle 13-echec
wait_for 10 "the build's failure in its log" grep -qs "^ERREUR : " "$game/construction/builder.log"
at_size 13-echec-1280x800 1280 800
# Escape goes back: to the disc page, then to the ready page, where the game
# installed before is still the one to play.
keys Escape
settle 14-iso-apres-echec
keys Escape
settle 15-accueil-apres-echec
# The ready page's upkeep, by Tab from "JOUER": eight to "Vérifier
# l'installation" (every file intact), nine to "Désinstaller le jeu…" (what
# would go and what would stay; Escape leaves it untouched).
keys Tab Tab Tab Tab Tab Tab Tab Tab Return
settle 16-verification
keys Escape
settle 17-accueil-apres-verification
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Return
settle 17-desinstaller
keys Escape
close_launcher
expect "the failure's quote" "kelb2_recompiled.cpp : « kavrit: erreur : default.xex, fonction 0x82451A30" \
  "$(grep -o "kelb2_recompiled.cpp : « kavrit: erreur : default.xex, fonction 0x82451A30" \
    "$game/construction/builder.log" | head -n 1)"
expect "the game installed before" "yes" "$([[ -f $game/kelb2.exe ]] && echo yes)"
((problems == 0)) || fail "$problems check(s) failed"

# --- From a shortcut or Steam: "--play" starts the installed game as "JOUER"
# does, with the same image and folders, and no window of the launcher's.
rm -f "$report"
(cd "$work" && REFKIT_GAME_REPORT="$(windows_path "$report")" timeout 60 wine "$app/Kelb2Recomp.exe" --play \
  </dev/null >"$work/play.out" 2>&1) || fail "--play did not end with status 0 ($(cat "$work/play.out"))"
wait_for 30 "the game started by --play" test -s "$report"
expect "the image --play gave the game" "yes" \
  "$(grep -qF -- "--title.game_root=$iso_windows" "$report" && echo yes)"
expect "no window of the launcher's for --play" "" \
  "$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)"
# Anything after --play is refused: the launcher opens on the ready page and
# says why, and no game starts.
rm -f "$report"
(cd "$work" && exec env REFKIT_GAME_REPORT="$(windows_path "$report")" wine "$app/Kelb2Recomp.exe" --play \
  "--title.game_root=C:\\autre.iso" </dev/null >"$work/launcher.out" 2>&1) &
launcher_pid=$!
window=$(visible_window 60 "^$title\$") || fail "--play with more after it: no window"
xdotool windowfocus --sync "$window"
settle 18-play-refuse
close_launcher
expect "no game for a refused --play" "no" "$([[ -e $report ]] && echo yes || echo no)"

# --- In a handheld's Game Mode the file dialog may open behind the window or
# not at all: "Choisir l'ISO…" opens the launcher's own chooser, driven here by
# the keyboard as the pad drives it. Its places start with the last image's
# folder; the other image is in a folder inside it.
card="$(dirname "$iso")/Carte"
mkdir -p "$card"
cp "$iso" "$card/Kelb 2 (carte).iso"
start_launcher XDG_CURRENT_DESKTOP=gamescope
settle 19-gamescope-accueil
# Ready page: "JOUER" (focused), "Reconstruire le jeu", "Changer d'ISO".
keys Tab Tab Return
# The disc page asks for an image again: "Choisir l'ISO…" has the focus.
settle 20-gamescope-iso
keys Return
settle 21-choix-lieux
at_size 21-choix-lieux-1280x800 1280 800
keys Return
settle 22-choix-dossier
at_size 22-choix-dossier-640x480 640 480
keys Return
settle 23-choix-carte
keys Return
settle 24-carte-reconnue
keys Return
wait_for 30 "the image chosen in the chooser" \
  grep -qxF "iso=$(windows_path "$card/Kelb 2 (carte).iso")" "$settings_file"
close_launcher
((problems == 0)) || fail "$problems check(s) failed"
echo "first_run_walk: from the folders page to \"Bonne course !\", a failed rebuild, then --play; pictures in $shots"
