# wine_session.sh — sourced by a benchmark once `root` and `prefix` are set:
# the prefix made when missing, and one wine server for the whole run, as a
# user's session keeps one, its services started here before the first
# measure. On exit the program left in `bench_pid`, then the server, end.
"$root/scripts/wine-prefix.sh" "$prefix"
WINEPREFIX=$prefix
. "$root/scripts/wine-env.sh"
wineserver -k 2>/dev/null || true
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
bench_pid=
end_wine_session() {
  [[ -n $bench_pid ]] && kill "$bench_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
}
trap end_wine_session EXIT
