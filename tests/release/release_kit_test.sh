#!/usr/bin/env bash
# release_kit_test.sh RELEASE_SH — what the release makes of its kit argument,
# checked before anything is built: a whole kit names the zip plainly, none
# names it "-sans-kit" and says so loudly, an incomplete or missing one is
# refused.
set -uo pipefail
release=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(dirname "$(dirname "$release")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^project([A-Za-z0-9]* VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")

kit=$work/kit
for file in project/CMakeLists.txt project/kelb2_manifest.toml sdk/bin/kavrit.exe tools/llvm/bin/clang++.exe \
  tools/llvm/bin/lld-link.exe tools/cmake/bin/cmake.exe tools/ninja/ninja.exe tools/xwin/xwin.exe VERSION.txt; do
  mkdir -p "$(dirname "$kit/$file")"
  printf 'x' >"$kit/$file"
done
cp -r "$kit" "$work/kit incomplet"
rm "$work/kit incomplet/tools/ninja/ninja.exe"

failures=0
checks=0
check() {  # check NAME COMMAND...
  local name=$1
  shift
  checks=$((checks + 1))
  if "$@"; then echo "ok: $name"; else echo "FAIL: $name"; failures=$((failures + 1)); fi
}
run() {  # run ARGS...: sets out, err, status
  out=$(KELB2_RELEASE_CHECK_ONLY=1 "$release" "$@" 2>"$work/err")
  status=$?
  err=$(cat "$work/err")
}

run "$work/sortie" "$kit"
check "a whole kit: plain name" test "$status:$out" = "0:Kelb2Recomp-$version-win64.zip"
check "a whole kit: no warning" test -z "$err"

run "$work/sortie"
check "no kit: named so" test "$status:$out" = "0:Kelb2Recomp-$version-win64-sans-kit.zip"
check "no kit: said loudly" grep -q "le .zip sera SANS KIT" <<<"$err"

run "$work/sortie" "$work/kit incomplet"
check "an incomplete kit: refused" test "$status" = 1
check "an incomplete kit: the missing file named" grep -q "il y manque tools/ninja/ninja.exe" <<<"$err"

run "$work/sortie" "$work/nulle part"
check "no such folder: refused" test "$status:$err" = "1:Pas de kit dans $work/nulle part."

echo "$((checks - failures)) passed, $failures failed"
((failures == 0))
