# wine-env.sh — sourced after setting WINEPREFIX (". scripts/wine-env.sh"):
# the environment every Windows program of ours runs in under Wine. The
# prefix is 64-bit and lives inside a build tree, never ~/.wine; Wine stays
# quiet; the locale is UTF-8, without which non-ASCII file names fail or come
# out garbled; the Mono and Gecko installers never ask; a shell link saved by
# a test or the demo makes no entry in the Linux desktop's menus.
export WINEPREFIX="${WINEPREFIX:?WINEPREFIX must name the prefix first}"
export WINEARCH=win64 WINEDEBUG=-all LANG=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
