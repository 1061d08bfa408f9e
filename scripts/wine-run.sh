#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGS...]
# Runs a Windows program under Wine in the given prefix (created on first use).
#
# The program's output goes through files, not straight to our caller: a Wine
# service started on demand by the program (the drive manager, for one)
# inherits its output and keeps it open long after the program ended, and
# ctest would wait for that pipe until the test's time runs out.
prefix=$1
shift
WINEPREFIX=$prefix
. "$(dirname "$0")/wine-env.sh"
"$(dirname "$0")/wine-prefix.sh" "$prefix" || exit 1
out=$(mktemp) && err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
trap 'kill "$pid" 2>/dev/null; exit 143' TERM INT
# A start that fails without a word (seen now and then under load, right
# after another program of the prefix ended: the program never ran) is tried
# once more; our programs always write something when they do run.
for attempt in 1 2; do
  wine "$@" >"$out" 2>"$err" &
  pid=$!
  wait "$pid"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ]; then break; fi
  echo "wine-run: $1 ended with status $status and wrote nothing (try $attempt)" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
