#!/usr/bin/env bash
# check_notices_test.sh CHECK_NOTICES_CMAKE — the link-map check of the
# third-party notices on small maps and notices: what it lets through, and
# that it names what is missing. Libraries of the machine are real files,
# since the check asks dpkg who owns them.
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build
mkdir -p "$build/ui" "$build/app/CMakeFiles"
touch "$build/libimgui.a" "$build/libfoo.a" "$build/ui/libkelb2_ui.a" "$build/app/CMakeFiles/main.cpp.obj" \
      "$build/app/libcomdlg32_delay.a" "$work/stray.a"
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
kernel32=$gcc_dir/../../../../x86_64-w64-mingw32/lib/libkernel32.a
libstdcxx=$gcc_dir/libstdc++.a

notices_all=$work/all.txt
printf '%s\r\n' "Composants" "Bibliothèque liée : libimgui.a" "texte" \
  "Paquets Debian : mingw-w64-x86-64-dev (10.0.0-3)" \
  "Paquets Debian : gcc-mingw-w64-x86-64-posix (12), g++-mingw-w64-x86-64-posix (12)" >"$notices_all"
notices_no_gcc=$work/no-gcc.txt
grep -v "g++-mingw" "$notices_all" >"$notices_no_gcc"
notices_no_imgui=$work/no-imgui.txt
grep -v "libimgui" "$notices_all" >"$notices_no_imgui"

map() {  # map NAME LOAD-PATH... : a map with those LOAD lines among others
  local file=$work/$1.map
  shift
  {
    echo "Archive member included to satisfy reference by file (symbol)"
    echo
    echo "Memory Configuration"
    for path in "$@"; do echo "LOAD $path"; done
    echo "LOAD dll stuff"
  } >"$file"
  echo "$file"
}
usual=(app/CMakeFiles/main.cpp.obj ui/libkelb2_ui.a app/libcomdlg32_delay.a libimgui.a "$kernel32" "$libstdcxx")

failures=0
# name | map | notices | expected exit (0 passes) | text the message must hold
run() {
  local name=$1 map_file=$2 notices=$3 expected=$4 message=$5 output status
  output=$(cmake -DMAP="$map_file" -DNOTICES="$notices" -DBUILD_DIR="$build" -DOWN=libcomdlg32_delay.a -P "$check" 2>&1)
  status=$?
  if { ((expected == 0)) && ((status != 0)); } || { ((expected != 0)) && ((status == 0)); } ||
     [[ $output != *"$message"* ]]; then
    echo "FAIL: $name (exit $status)"
    echo "$output" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}
run "everything named" "$(map all "${usual[@]}")" "$notices_all" 0 "cover the 6 files"
run "a package left out" "$(map all "${usual[@]}")" "$notices_no_gcc" 1 "package g++-mingw-w64-x86-64-posix"
run "Dear ImGui left out" "$(map all "${usual[@]}")" "$notices_no_imgui" 1 "libimgui.a (from the build folder)"
run "an unknown library of the build" "$(map foo "${usual[@]}" libfoo.a)" "$notices_all" 1 "libfoo.a (from the build folder)"
run "a file no package owns" "$(map stray "${usual[@]}" "$build/../stray.a")" "$notices_all" 1 "belongs to no Debian package"
run "not a map" "$(map empty)" "$notices_all" 1 "lists no file the link loaded"

echo "$((6 - failures)) passed, $failures failed"
((failures == 0))
