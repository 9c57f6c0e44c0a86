#!/usr/bin/env bash
# Figures of vantrix-compare on the outputs of the 1 GiB benchmark recording at interval 0
# (about 2.6 million lines in each of vantrix.coo, vantrix.vel and test.vel), each a ratio
# against a baseline timed side by side in the same rounds (the machine may be shared and noisy).
#
#   C1  identical runs: vantrix-compare A B against `cmp` of the same four files (the three run
#       files and console.txt, one cmp each, as a user checks them)       target: <= 1.5
#       (C1f: one file, vantrix.coo, so that the three files compared side by side do not help)
#   C2  runs that differ in every line (the flight from another seed of vantrix-synth, started
#       10 ms later: every time moves by half a sample, so no line matches and every line is split
#       and aligned): vantrix-compare A C against the vantrix run that made A
#                                                                          target: < 1
#   C3  peak resident memory of vantrix-compare for C1 and C2, and for C2 on the outputs of a
#       256 MiB recording (it must not grow with the files)               target: < 64 MiB
#
# Inputs are made with vantrix-synth in a scratch directory under $TMPDIR (or /tmp), read once
# before timing so the page cache is warm, and deleted at the end. In every round the program
# and its baseline run back to back, in alternating order. Printed: the median of the per-round
# ratios, their range, and the median times.
#
# Usage: bench/compare.sh [--rounds N] [--keep] [--scratch DIR]
# Needs: cmake, ninja, a C++20 compiler, CLI11 and nlohmann/json, GNU time (/usr/bin/time) for
# C3, cmp (diffutils), about 3 GiB of free space in the scratch directory.
set -euo pipefail

source "$(dirname "$0")/common.sh"

say "== building ($release)"
cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTRIX_TESTS=OFF \
  -DVANTRIX_BENCH=ON >/dev/null
cmake --build "$release" --target vantrix vantrix-synth vantrix-compare >/dev/null
vantrix=$release/src/vantrix
synth=$release/tools/vantrix-synth
compare=$release/src/compare/vantrix-compare
timeTool=/usr/bin/time
"$timeTool" -f %M true >/dev/null 2>&1 || { say "!! GNU time is needed at /usr/bin/time (Debian: time)"; exit 1; }

mkdir -p "$scratchParent"
scratch=$(mktemp -d "$scratchParent/vantrix-compare-bench.XXXXXX")
cleanup() { if [ "$keep" = 0 ]; then rm -rf "$scratch"; else say "(kept $scratch)"; fi; }
trap cleanup EXIT

say "== inputs in $scratch"
"$synth" --size 1GiB --seed 1 -o "$scratch/r1.bus" 2>/dev/null
"$synth" --size 1GiB --seed 2 --start-time 09:30:00.01 -o "$scratch/r2.bus" 2>/dev/null
"$synth" --size 256MiB --seed 1 -o "$scratch/s1.bus" 2>/dev/null
"$synth" --size 256MiB --seed 2 --start-time 09:30:00.01 -o "$scratch/s2.bus" 2>/dev/null
# A run folder as vantrix-job leaves it: the three files and the captured console.
runIn() {  # DIR RECORDING
  mkdir -p "$1"
  printf '%s\n17, 0, 0, 999, T\n' "$2" >"$1/dialog"
  (cd "$1" && "$vantrix" <dialog >console.txt)
}
runIn "$scratch/A" "$scratch/r1.bus"
cp -r "$scratch/A" "$scratch/B"
runIn "$scratch/C" "$scratch/r2.bus"
runIn "$scratch/SA" "$scratch/s1.bus"
runIn "$scratch/SC" "$scratch/s2.bus"
mkdir -p "$scratch/work"
for d in A B C; do
  for f in vantrix.coo vantrix.vel test.vel console.txt; do cat "$scratch/$d/$f" >/dev/null; done
  note "$d: $(wc -l <"$scratch/$d/vantrix.coo") lines in vantrix.coo, $(du -sb "$scratch/$d" | cut -f1) bytes"
done

seconds() {
  local t0=$EPOCHREALTIME
  "$@" || true
  local t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}
runCmp() { for f in vantrix.coo vantrix.vel test.vel console.txt; do cmp "$scratch/A/$f" "$scratch/B/$f"; done; }
runCmpFile() { cmp "$scratch/A/vantrix.coo" "$scratch/B/vantrix.coo"; }
runCompareFile() { "$compare" "$scratch/A/vantrix.coo" "$scratch/B/vantrix.coo" >/dev/null; }
runCompare() { "$compare" "$scratch/A" "$scratch/$1" >"$scratch/work/report.$1"; }
runVantrix() { (cd "$scratch/work" && "$vantrix" <"$scratch/A/dialog" >/dev/null); }

say "== C1: identical runs (target: vantrix-compare/cmp <= 1.5)"
reportPairs "C1" vantrix-compare cmp "$(sideBySide "runCompare B" runCmp)"
grep -q '^result: identical$' "$scratch/work/report.B" || { say "!! A and B not reported identical"; exit 1; }
reportPairs "C1f" vantrix-compare cmp "$(sideBySide runCompareFile runCmpFile)"

say "== C2: every line differs (target: vantrix-compare/vantrix < 1)"
reportPairs "C2" vantrix-compare vantrix "$(sideBySide "runCompare C" runVantrix)"
note "$(grep -E '^(vantrix.coo|vantrix.vel|test.vel|console.txt):|differing lines' "$scratch/work/report.C" | tr '\n' ';')"

say "== C3: peak resident memory (target: < 64 MiB, not growing with the files)"
rss() { "$timeTool" -f %M -o "$scratch/rss" "$compare" "$@" >/dev/null || true; tail -n 1 "$scratch/rss"; }
r1=$(rss "$scratch/A" "$scratch/B"); r2=$(rss "$scratch/A" "$scratch/C"); r3=$(rss "$scratch/SA" "$scratch/SC")
say "C3: peak RSS identical 1 GiB: $((r1 / 1024)) MiB ($r1 KiB); every line, 1 GiB: $((r2 / 1024)) MiB ($r2 KiB); every line, 256 MiB: $((r3 / 1024)) MiB ($r3 KiB)"
