#!/usr/bin/env bash
# vantrix-report on the outputs of the 1 GiB benchmark recording at interval 0 (about 2.6
# million lines per file), measured against the vantrix run that makes those files, in the same
# rounds (the machine may be shared and noisy; ratios wander much less than times).
#
#   time      vantrix-report / vantrix                                    target: < 1
#   memory    peak resident size of vantrix-report (GNU time)             target: < 256 MiB
#   size      report.html                                                 target: < 5 MB
#             (and the chunk files of report-data/ beside it, reported)
#
# The recording is made with vantrix-synth as bench/whole-run.sh makes it (--size 1GiB --seed 1),
# read once so the page cache is warm; vantrix runs with "17, 0, 0, 999, T" and its console is
# captured. Each round times vantrix (in a directory of its own) and vantrix-report on the
# finished run back to back, in alternating order. Printed: the median of the per-round ratios,
# their range, the median times, and the report's memory and size. The run folder keeps its
# dialog as dialog.txt (as vantrix-job does), so the report reads the recording again for the
# navigation quality; the last figures are the report's time and memory without it (dialog.txt
# moved aside), in rounds of their own; and last, both programs writing into emptied folders.
#
# Usage: bench/report.sh [--rounds N] [--keep] [--scratch DIR]
# Needs: cmake, ninja, a C++20 compiler, CLI11, nlohmann/json, GNU time (/usr/bin/time), about
# 4 GiB of free space in the scratch directory.
set -euo pipefail

source "$(dirname "$0")/common.sh"
echo "== building $release"
cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTRIX_TESTS=OFF >/dev/null
cmake --build "$release" --target vantrix vantrix-synth vantrix-report >/dev/null
vantrix=$release/src/vantrix
synth=$release/tools/vantrix-synth
report=$release/src/report/vantrix-report
/usr/bin/time -f %M true >/dev/null 2>&1 || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }

mkdir -p "$scratchParent"
scratch=$(mktemp -d "$scratchParent/vantrix-report-bench.XXXXXX")
[ "$keep" = 1 ] || trap 'rm -rf "$scratch"' EXIT
echo "== inputs in $scratch"
"$synth" --size 1GiB --seed 1 -o "$scratch/r1g.bus" 2>/dev/null
cat "$scratch/r1g.bus" >/dev/null
printf '%s\n%s\n' "$scratch/r1g.bus" "17, 0, 0, 999, T" >"$scratch/dialog"
mkdir -p "$scratch/run" "$scratch/again"
(cd "$scratch/run" && "$vantrix" <"$scratch/dialog" >console.txt)
cp "$scratch/dialog" "$scratch/run/dialog.txt"
echo "   $(wc -l <"$scratch/run/vantrix.coo") lines per file"

div() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", a / b }'; }
seconds() { local t0 t1; t0=$(date +%s%N); "$@"; t1=$(date +%s%N); div $((t1 - t0)) 1000000000; }
runVantrix() { (cd "$scratch/again" && "$vantrix" <"$scratch/dialog" >/dev/null); }
runReport() { "$report" "$scratch/run" -o "$scratch/out" 2>/dev/null; }

echo "== $rounds rounds: vantrix-report against vantrix (target: ratio < 1)"
ratios=() tv=() tr=()
for round in $(seq 1 "$rounds"); do
  if [ $((round % 2)) = 1 ]; then a=$(seconds runVantrix); b=$(seconds runReport)
  else b=$(seconds runReport); a=$(seconds runVantrix); fi
  tv+=("$a") tr+=("$b")
  ratios+=("$(div "$b" "$a")")
  printf '   round %d: vantrix %.2f s, vantrix-report %.2f s, ratio %.2f\n' "$round" "$a" "$b" "${ratios[-1]}"
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
range() { printf '%s\n' "$@" | sort -g | awk 'NR==1{lo=$1} {hi=$1} END {printf "%.2f - %.2f", lo, hi}'; }
printf '   ratio median %.2f (%s); vantrix %.2f s, vantrix-report %.2f s (medians)\n' \
  "$(median "${ratios[@]}")" "$(range "${ratios[@]}")" "$(median "${tv[@]}")" "$(median "${tr[@]}")"

echo "== memory and size (targets: < 256 MiB, < 5 MB)"
"/usr/bin/time" -f %M -o "$scratch/rss" "$report" "$scratch/run" -o "$scratch/out" 2>/dev/null
printf '   peak resident size %.1f MiB\n' "$(div "$(cat "$scratch/rss")" 1024)"
for f in report.html vantrix.csv track.kml track.gpx summary.json; do
  printf '   %-13s %12d bytes\n' "$f" "$(stat -c %s "$scratch/out/$f")"
done
if [ -d "$scratch/out/report-data" ]; then
  printf '   %-13s %12d bytes in %d files\n' "report-data/" "$(du -sb "$scratch/out/report-data" | cut -f1)" \
    "$(find "$scratch/out/report-data" -type f | wc -l)"
fi

echo "== the navigation quality's share: vantrix-report with and without the recording"
runReportWithout() {
  mv "$scratch/run/dialog.txt" "$scratch/dialog.off"
  "$report" "$scratch/run" -o "$scratch/out" 2>/dev/null
  mv "$scratch/dialog.off" "$scratch/run/dialog.txt"
}
with=() without=()
for round in $(seq 1 "$rounds"); do
  if [ $((round % 2)) = 1 ]; then a=$(seconds runReport); b=$(seconds runReportWithout)
  else b=$(seconds runReportWithout); a=$(seconds runReport); fi
  with+=("$a") without+=("$b")
  printf '   round %d: with %.2f s, without %.2f s\n' "$round" "$a" "$b"
done
printf '   with the quality %.2f s, without %.2f s (medians)\n' "$(median "${with[@]}")" "$(median "${without[@]}")"
mv "$scratch/run/dialog.txt" "$scratch/dialog.off"
"/usr/bin/time" -f %M -o "$scratch/rss" "$report" "$scratch/run" -o "$scratch/out" 2>/dev/null
mv "$scratch/dialog.off" "$scratch/run/dialog.txt"
printf '   peak resident size without the quality %.1f MiB\n' "$(div "$(cat "$scratch/rss")" 1024)"

# The rounds above replace the outputs of the round before, as a report run again in the same
# folder does: vantrix then writes over its earlier files' pages in place, while the report
# (which puts new files in place by renaming) has the kernel free the earlier ones. Here both
# write into emptied folders (emptied outside the timing), which leaves neither anything to
# replace.
echo "== fresh folders (nothing replaced): vantrix-report against vantrix"
runVantrixFresh() { rm -rf "$scratch/again"; mkdir "$scratch/again"; seconds runVantrix; }
runReportFresh() { rm -rf "$scratch/out"; seconds runReport; }
fresh=() tvf=() trf=()
for round in $(seq 1 "$rounds"); do
  if [ $((round % 2)) = 1 ]; then a=$(runVantrixFresh); b=$(runReportFresh)
  else b=$(runReportFresh); a=$(runVantrixFresh); fi
  tvf+=("$a") trf+=("$b")
  fresh+=("$(div "$b" "$a")")
  printf '   round %d: vantrix %.2f s, vantrix-report %.2f s, ratio %.2f\n' "$round" "$a" "$b" "${fresh[-1]}"
done
printf '   ratio median %.2f (%s); vantrix %.2f s, vantrix-report %.2f s (medians)\n' \
  "$(median "${fresh[@]}")" "$(range "${fresh[@]}")" "$(median "${tvf[@]}")" "$(median "${trf[@]}")"
