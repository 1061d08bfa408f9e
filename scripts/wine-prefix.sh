#!/bin/sh
# wine-prefix.sh PREFIX
# Creates the 64-bit Wine prefix once (about 12 s), with the crash debugger off:
# otherwise a crashing child prints a long dump into its pipe and dies late.
prefix=$1
[ -f "$prefix/.kelb2-ready" ] && exit 0
mkdir -p "$prefix"
WINEPREFIX=$prefix
. "$(dirname "$0")/wine-env.sh"
(
  flock 9
  [ -f "$prefix/.kelb2-ready" ] && exit 0
  echo "Préparation du préfixe Wine $prefix…" >&2
  wine wineboot -i >/dev/null 2>&1
  wineserver -w
  # Checked in the saved registry: a value set while wineboot's own set-up
  # is still being written can be lost.
  for _ in 1 2 3; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
      /v Debugger /t REG_SZ /d false /f >/dev/null 2>&1
    wineserver -w
    grep -A4 'AeDebug\]' "$prefix/system.reg" | grep -q '"Debugger"="false"' && break
  done
  touch "$prefix/.kelb2-ready"
) 9>"$prefix.lock"
