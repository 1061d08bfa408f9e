#!/usr/bin/env bash
# deterministic_zip_test.sh DETERMINISTIC_ZIP_SH — two copies of one tree,
# written in another order, at other dates, with other modes, in folders of
# other lengths and under another time zone, give the same zip; its entries
# carry the given date and no extra field.
set -uo pipefail
zip_script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
epoch=1700000000  # 2023-11-14 22:13:20 UTC

a=$work/a
b="$work/un dossier au nom plus long/b"
mkdir -p "$a/kit/tools" "$a/kit/vide" "$b"
printf 'MZ\0\1' >"$a/kit/tools/outil.exe"
printf 'Commit 1a2b\n' >"$a/kit/VERSION.txt"
printf 'Lis-moi\r\n' >"$a/LISEZMOI.txt"
chmod 700 "$a/kit/tools/outil.exe"
# The same files, the other way round, a day and modes apart.
printf 'Lis-moi\r\n' >"$b/LISEZMOI.txt"
mkdir -p "$b/kit/vide" "$b/kit/tools"
printf 'Commit 1a2b\n' >"$b/kit/VERSION.txt"
printf 'MZ\0\1' >"$b/kit/tools/outil.exe"
chmod 600 "$b/kit/VERSION.txt"
chmod 777 "$b/kit/tools"
touch -d '2001-02-03 04:05:06' "$b/kit/VERSION.txt" "$b/kit"

failures=0
check() {  # check NAME COMMAND...
  local name=$1
  shift
  if "$@"; then echo "ok: $name"; else echo "FAIL: $name"; failures=$((failures + 1)); fi
}

"$zip_script" "$epoch" "$work/a.zip" "$a/LISEZMOI.txt" "$a/kit"
(cd "$b" && TZ=America/New_York "$zip_script" "$epoch" "../b.zip" LISEZMOI.txt kit)
check "the same bytes from both trees" cmp "$work/a.zip" "$work/un dossier au nom plus long/b.zip"

listing=$(unzip -Z -v "$work/a.zip")
check "every entry, sorted, the empty folder too" \
  test "$(unzip -Z1 "$work/a.zip" | tr '\n' ' ')" = "LISEZMOI.txt kit/ kit/VERSION.txt kit/tools/ kit/tools/outil.exe kit/vide/ "
check "no extra field" test "$(grep -c 'length of extra field: *0 bytes' <<<"$listing")" = 6
check "the given date, in UTC" test "$(grep -c 'file last modified on (DOS date/time): *2023 Nov 14 22:13:20' <<<"$listing")" = 6
check "files 644, folders 755" test "$(grep -Ec 'Unix file attributes \((100644|040755) octal\)' <<<"$listing")" = 6

echo "$((5 - failures)) passed, $failures failed"
((failures == 0))
