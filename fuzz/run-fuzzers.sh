#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz, in build/fuzz) and runs each for SECONDS seconds
# (default 60) on a fresh seed corpus in a scratch directory outside the repository.
#
#   fuzz/run-fuzzers.sh [SECONDS] [TARGET...]     targets: whole-run dialog field-format run-files
#
# Seeds: small hand-made inputs (vantrix-fuzz-seeds), the saved regression inputs of
# fuzz/regressions/<target>/, and, when a vantrix-synth binary is found (VANTRIX_SYNTH, or under
# build/), a few short synthetic recordings. Exits non-zero on any crash, sanitizer report,
# timeout (one input running more than a second), memory blow-up or failed check; the failing
# inputs are kept in the scratch directory, whose path is printed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(whole-run dialog field-format run-files)
case "$seconds" in '' | *[!0-9]*) echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2 ;; esac

# clang's libFuzzer and sanitizer runtimes (Debian package).
if ! dpkg -s libclang-rt-14-dev >/dev/null 2>&1; then
  echo "== installing libclang-rt-14-dev"
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y libclang-rt-14-dev
fi

echo "== building the fuzz targets (preset fuzz)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bin=build/fuzz/fuzz

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vantrix-fuzz.XXXXXX")
"$bin/vantrix-fuzz-seeds" "$scratch/corpus"

# Synthetic recordings, each behind a few sets of run parameters (the first 9 bytes of a
# whole-run input; see tests/support/FuzzEntries.h).
synth=${VANTRIX_SYNTH:-}
if [ -z "$synth" ] && [ -x build/release/tools/vantrix-synth ]; then synth=build/release/tools/vantrix-synth; fi
if [ -z "$synth" ]; then
  synth=$(find build -path build/fuzz -prune -o -type f -name vantrix-synth -perm -u+x -print 2>/dev/null | head -n 1 || true)
fi
if [ -n "$synth" ] && [ -x "$synth" ]; then
  echo "== seeding whole-run from $synth"
  synthArgs=(
    "--duration 1 --seed 1"
    "--duration 1 --seed 2 --garbage 5 --stray-sync 7 --zero-count 9 --over32-count 11 --big-count 13 --truncate-last --odd-length"
    "--duration 10 --seed 3 --nav17-rate 5 --nav29-rate 2 --no-other-traffic --midnight-at 5"
    "--duration 12 --seed 4 --nav17-rate 4 --nav29-rate 4 --no-other-traffic --gps-outage 3:4 --nav-dropout 8:2"
    "--duration 2 --seed 5 --pc-offset 3600 --start-date 2024-05-31 --midnight-at 1"
  )
  headers=(
    '\x04\x00\x40\x00\x00\x00\x00\x00\x0f'  # 17, velocities, 1 s; read blocks of 16 words
    '\x01\x00\x00\x00\x00\x00\x00\x00\x06'  # 29, interval 0; blocks of 7
    '\x1c\x00\x20\x00\x00\x26\x01\x26\x0b'  # 17, velocities, 0.5 s, 9.5 h to 9.500977 h; blocks of 12
    '\x07\x10\x40\x00\x00\x00\x00\x00\x7f'  # wanted 16, velocities, 1 s; blocks of 128
  )
  i=0
  for args in "${synthArgs[@]}"; do
    # shellcheck disable=SC2086
    if "$synth" $args -o "$scratch/synth-$i.bin" 2>/dev/null; then
      j=0
      for h in "${headers[@]}"; do
        { printf "$h"; head -c 32760 "$scratch/synth-$i.bin"; } >"$scratch/corpus/whole-run/synth-$i-$j"
        j=$((j + 1))
      done
    else
      echo "   (vantrix-synth $args failed; seed skipped)"
    fi
    rm -f "$scratch/synth-$i.bin"
    i=$((i + 1))
  done
else
  echo "== no vantrix-synth found: whole-run seeds are the hand-made recordings only"
fi

# The run-file readers: a console and a few lines of each file, behind the byte that picks the
# reader (see fuzz/RunFiles_fuzz.cpp).
seeds="$scratch/corpus/run-files"
mkdir -p "$seeds"
console=' --- VANTRIX ---\n data output at: 1.00 sec, EGI file: f042.bin                            \n'
console+=' hdr date: 2024  5 14 firstday  0, wanted subadr: 17\n'
console+=' gps time gap:  9.50001   9 30  0, sec: 17.520\n *** rechdr not ok, irec= 37 , hdr= -23206 12\n\n'
console+=' Date: 2024  5 14\n Start pc time   9:29, stop  9:30, duration:   0.96 min\n'
console+=' Start GPS time  0: 0, nav  9:30\n'
console+=' Total records read:    5060, wanted type read:    2000, output:      40\n'
console+=' No of recs subadr 6,8,16,17,29:      400      40     400    2000    1000\n'
console+=' Average logging rate: 34.8 Hz, max time break:   17.52 sec at  9.500007\n'
printf '\000'"$console" >"$seeds/console"
printf '\000'"${console// hdr date: 2024/ hdr date: ****}" >"$seeds/console-star-date"
coo='  9.5000067  48.3538000   11.7861000    453.5   0.500   0.000  173.001      453.54\r\n'
for check in 0 1 2; do
  printf "\\$(printf '%03o' $((1 + 4 * check)))$coo$coo" >"$seeds/coo-$check"
  printf "\\$(printf '%03o' $((1 + 4 * check)))$coo${coo:0:40}" >"$seeds/coo-cut-$check"
done

declare -A maxLen=([whole-run]=32768 [dialog]=1024 [field-format]=4096 [run-files]=8192)
status=0
summary=()
for target in "${targets[@]}"; do
  fuzzer="$bin/fuzz-$target"
  [ -x "$fuzzer" ] || { echo "no fuzz target $target" >&2; exit 2; }
  work="$scratch/$target"
  mkdir -p "$work/artifacts"
  corpora=("$scratch/corpus/$target")
  [ -d "fuzz/regressions/$target" ] && corpora+=("fuzz/regressions/$target")
  echo "== fuzz-$target for ${seconds} s"
  rc=0
  # The whole-run entry also runs each input on several cores and compares (VANTRIX_THREADS).
  VANTRIX_THREADS="${VANTRIX_THREADS:-3}" "$fuzzer" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -max_len="${maxLen[$target]}" \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" "${corpora[@]}" >"$work/log" 2>&1 || rc=$?
  execs=$(awk '/^stat::number_of_executed_units:/ {print $2}' "$work/log")
  rate=$(awk '/^stat::average_exec_per_sec:/ {print $2}' "$work/log")
  found=$(find "$work/artifacts" -type f | wc -l)
  line=$(printf '%-13s %12s execs  %8s execs/s  corpus %s files' "$target" "${execs:-?}" "${rate:-?}" \
    "$(find "$scratch/corpus/$target" -type f | wc -l)")
  echo "   $line"
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    status=1
    summary+=("FAILED $line (exit $rc)")
    grep -E '==vantrix-fuzz==|ERROR: |runtime error|SUMMARY|ALARM|Test unit written' "$work/log" | head -n 20 || true
    echo "   log: $work/log"
    find "$work/artifacts" -type f -printf '   failing input: %p\n'
  else
    summary+=("ok     $line")
  fi
done

echo "== fuzzing summary (${seconds} s per target)"
printf '   %s\n' "${summary[@]}"
if [ "$status" -ne 0 ]; then
  echo "== fuzzing found failures; inputs and logs kept in $scratch"
  echo "   save each failing input under fuzz/regressions/<target>/ once fixed"
else
  rm -rf "$scratch"
fi
exit "$status"
