#!/usr/bin/env bash
# fuzz.sh [SECONDS]
# Builds the fuzz targets (disc image, default.xex, settings file, redaction,
# Steam's shortcuts file) natively with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in out/fuzz, writes a seed corpus with make_disc,
# and runs each target for SECONDS (30 by default). Exits non-zero when a
# target finds a crash; the input that caused it is kept in out/fuzz/artifacts.
set -euo pipefail

seconds=${1:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/out/fuzz

cmake -S "$root/fuzz" -B "$out" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j 2 >/dev/null

rm -rf "$out/seeds"
ASAN_OPTIONS=detect_leaks=0 "$out/make_disc/make_disc" --seeds "$out/seeds"
mkdir -p "$out/seeds/settings"
printf 'iso=C:\\Jeux\\Kelb 2 é.iso\r\ngame_dir=\ncache_dir=D:\\Cache\nclean_after=1\nsha1=5b45\nkit_built=abc\ndlss=yes\n' \
  >"$out/seeds/settings/seed.cfg"
mkdir -p "$out/seeds/redact"
printf 'Zo\xc3\xa9\nC:\\Users\\Zo\xc3\xa9.OLD-PC\nC:%%5CUsers%%5CZoe%%CC%%81.OLD-PC\\..\\x ; \\\\?\\UNC\\h\\c$\\Users\\zo\xc3\xa9 ; E\xc2\xb4lodie\n' \
  >"$out/seeds/redact/seed.txt"
mkdir -p "$out/seeds/steam_shortcuts"
printf '\x00shortcuts\x00\x000\x00\x02appid\x00\x01\x02\x03\x84\x01appname\x00Jeu\x00\x01exe\x00"C:\\Jeux\\jeu.exe"\x00\x02IsHidden\x00\x00\x00\x00\x00\x00tags\x00\x010\x00favorite\x00\x08\x08\x001\x00\x01DevkitGameID\x00kelb2-vorovi\x00\x08\x08\x08' \
  >"$out/seeds/steam_shortcuts/seed.vdf"
mkdir -p "$out/corpus" "$out/artifacts" "$out/logs"

export ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
status=0
# Disc images need 67584 bytes before their first directory table.
for target in disc_image:262144 identify_xex:65536 settings:4096 redact:4096 steam_shortcuts:4096; do
  name=${target%%:*}
  max_len=${target##*:}
  corpus=$out/corpus/$name
  log=$out/logs/$name.log
  mkdir -p "$corpus"
  if "$out/fuzz_$name" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
      -artifact_prefix="$out/artifacts/$name-" -print_final_stats=1 \
      "$corpus" "$out/seeds/$name" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$name : rien trouvé en ${seconds} s (${runs:-?} essais)."
  else
    status=1
    echo "fuzz_$name : plantage trouvé (journal : $log)." >&2
    tail -n 40 "$log" >&2
  fi
done
exit "$status"
