#!/usr/bin/env bash
# Campaign figures, each a ratio timed in the same rounds (the machine may be shared and noisy):
#
#   C1  throughput: vantrix-campaign on 16 recordings of 256 MiB with -j N (N = cores, at most 8)
#       against the same with -j 1, each into a fresh campaign folder        target: >= N/2
#       C1 is the whole command's wall time, with the fixed start-up of GNU parallel and the
#       writing of the table; C1j the span of the jobs alone, from the first start to the last
#       end in the job log.
#   C2  wrapper overhead: vantrix-job on one 256 MiB recording against a bare vantrix run of it
#       (dialog on stdin, console to a file, in a fresh folder of its own), back to back; the
#       median of the per-pair ratios                                         target: < 5 %
#
# Both use the job defaults (subaddress 17, interval 1 s, velocities on). The recordings are made
# with vantrix-synth (seeds 1 to 16) under $TMPDIR (or /tmp), read once before timing so the page
# cache is warm, and deleted at the end. In every round the two sides run back to back in
# alternating order; printed are the median of the per-round ratios, their range and the median
# times.
#
# Usage: bench/campaign.sh [--rounds N] [--jobs N] [--size SIZE] [--count N] [--build DIR] [--keep]
#   --size and --count make a shorter measurement (defaults 256MiB and 16).
set -euo pipefail
export LC_ALL=C

root="$(cd "$(dirname "$0")/.." && pwd)"
rounds=5
cores="$(nproc)"
jobs=$((cores < 8 ? cores : 8))
size=256MiB
count=16
build="$root/build/release"
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: bench/campaign.sh [--rounds N] [--jobs N] [--size SIZE] [--count N] [--build DIR] [--keep]" >&2; exit 2 ;;
  esac
done

if [ "$build" = "$root/build/release" ]; then
  cmake --preset release >/dev/null
fi
cmake --build "$build" -j6 --target vantrix vantrix-synth vantrix-job campaign_scripts campaign_program_links >/dev/null
bin="$build/bin"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/vantrix-campaign-bench.XXXXXX")"
cleanup() { [ "$keep" = 1 ] && echo "kept $scratch" || rm -rf "$scratch"; }
trap cleanup EXIT

echo "== making $count recordings of $size in $scratch"
mkdir "$scratch/recordings"
for i in $(seq 1 "$count"); do
  "$build/tools/vantrix-synth" --size "$size" --seed "$i" -o "$scratch/recordings/flight-$(printf %02d "$i").bin" 2>/dev/null
done
cat "$scratch"/recordings/*.bin >/dev/null

now() { echo "${EPOCHREALTIME/./}"; }  # microseconds
elapsed_since() { echo $(($(now) - $1)); }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.3g - %.3g", lo, hi }'; }

campaign_time() {  # JOBS -> "wall jobspan" in microseconds, of one campaign into a fresh folder
  local out="$scratch/out-$1"
  rm -rf "$out"
  local start; start=$(now)
  "$bin/vantrix-campaign" "$scratch/recordings" "$out" -j "$1" >/dev/null 2>&1
  local wall; wall=$(elapsed_since "$start")
  awk -F'\t' -v wall="$wall" 'NR > 1 { s = $3; e = $3 + $4; if (first == "" || s < first) first = s; if (e > last) last = e }
    END { printf "%d %d\n", wall, (last - first) * 1e6 }' "$out/joblog"
}

# Both sides write into a folder that did not exist before (made, or removed, untimed), as a
# campaign does for a new recording.
one="$scratch/recordings/flight-01.bin"
bare_time() {
  rm -rf "$scratch/bare" && mkdir "$scratch/bare" && ln -s "$one" "$scratch/bare/flight-01.bin"
  printf 'flight-01.bin\n17, 1.0, 0, 9999, T\n' >"$scratch/bare/dialog.txt"
  local start; start=$(now)
  (cd "$scratch/bare" && exec "$bin/vantrix" <dialog.txt >console.txt 2>stderr.txt)
  elapsed_since "$start"
}
job_time() {
  rm -rf "$scratch/job-out"
  local start; start=$(now)
  "$bin/vantrix-job" "$one" "$scratch/job-out" >/dev/null 2>&1
  elapsed_since "$start"
}

echo "== C1: -j $jobs against -j 1, $rounds rounds"
: >"$scratch/c1"
for r in $(seq 1 "$rounds"); do
  if [ $((r % 2)) = 1 ]; then
    t1=$(campaign_time 1); tn=$(campaign_time "$jobs")
  else
    tn=$(campaign_time "$jobs"); t1=$(campaign_time 1)
  fi
  echo "$t1 $tn" >>"$scratch/c1"  # wall1 span1 wallN spanN
  tail -1 "$scratch/c1" | awk -v r="$r" '{ printf "   round %d: -j 1 %.3f s (jobs %.3f s), -j N %.3f s (jobs %.3f s)\n", r, $1 / 1e6, $2 / 1e6, $3 / 1e6, $4 / 1e6 }'
done
half="$(awk -v n="$jobs" 'BEGIN { print n / 2 }')"
printf 'C1  throughput -j %d / -j 1, whole command (target >= %s): median %.2f (%s); median -j 1 %.3f s, -j %d %.3f s\n' \
  "$jobs" "$half" "$(awk '{ print $1 / $3 }' "$scratch/c1" | median)" "$(awk '{ print $1 / $3 }' "$scratch/c1" | range)" \
  "$(awk '{ print $1 / 1e6 }' "$scratch/c1" | median)" "$jobs" "$(awk '{ print $3 / 1e6 }' "$scratch/c1" | median)"
printf 'C1j throughput -j %d / -j 1, span of the jobs (target >= %s): median %.2f (%s); median -j 1 %.3f s, -j %d %.3f s\n' \
  "$jobs" "$half" "$(awk '{ print $2 / $4 }' "$scratch/c1" | median)" "$(awk '{ print $2 / $4 }' "$scratch/c1" | range)" \
  "$(awk '{ print $2 / 1e6 }' "$scratch/c1" | median)" "$jobs" "$(awk '{ print $4 / 1e6 }' "$scratch/c1" | median)"

pairs=$((rounds * 10))
echo "== C2: vantrix-job against a bare vantrix run, $pairs pairs"
: >"$scratch/c2"
for k in $(seq 1 "$pairs"); do
  if [ $((k % 2)) = 1 ]; then
    b=$(bare_time); j=$(job_time)
  else
    j=$(job_time); b=$(bare_time)
  fi
  echo "$b $j" >>"$scratch/c2"
done
overhead() { awk '{ print ($2 - $1) / $1 * 100 }' "$scratch/c2"; }
quartiles() { sort -g | awk '{ v[NR] = $1 } END { printf "%.1f - %.1f", v[int(NR / 4) + 1], v[int(3 * NR / 4)] }'; }
printf 'C2  per-job overhead of vantrix-job (target < 5 %%): median %.1f %% (middle half %s %%); median bare %.1f ms, job %.1f ms\n' \
  "$(overhead | median)" "$(overhead | quartiles)" \
  "$(awk '{ print $1 / 1e3 }' "$scratch/c2" | median)" "$(awk '{ print $2 / 1e3 }' "$scratch/c2" | median)"
