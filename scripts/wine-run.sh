#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGS...]
# Runs a Windows program under Wine in the given prefix (created on first use).
prefix=$1
shift
WINEPREFIX=$prefix
. "$(dirname "$0")/wine-env.sh"
"$(dirname "$0")/wine-prefix.sh" "$prefix" || exit 1
exec wine "$@"
