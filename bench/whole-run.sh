#!/usr/bin/env bash
# Whole-run figures of VANTRIX, each measured as a ratio against a baseline timed side by side in
# the same rounds (the machine may be shared and noisy; absolute times wander, ratios much less).
#
#   1  pass-through: vantrix (subaddress 17, 1 s interval, velocities) on a 1 GiB recording
#      against `cat recording > /dev/null`                                  target: <= 1.5
#      and its floor: the helper thread's reads alone (bench/read_floor copy), the main thread's
#      record walk alone (the CPU time of the main thread, bench/read_floor walk) and the helper's
#      reads while the walk runs beside them (the helper thread's CPU time in that run)
#   2  output-heavy: the same with interval 0 (every sample into all three files), against the
#      copy-only baseline: `cat` of the recording plus writing the same three byte counts into the
#      existing files with `dd ... conv=notrunc` and cutting them, as vantrix writes into the
#      existing files                                                       target: <= 4
#      and against bench/copy_only, the same copy done by one process (read the recording, write
#      the same byte counts into the files left in place, cut them)          target: <= 2.0 (4 cores)
#   2' the same run against bench/snprintf_baseline writing the same lines with snprintf
#   7  start: a run on an empty recording against /bin/true                 target: <= 1.5
#   8  busy bus: figures 1 and 2 (one-process baseline) on 1 GiB with the navigation rates raised
#      (100 Hz on 17, 50 Hz on 29)
#   4  memory: peak resident size at 256 MiB, 1 GiB and 4 GiB              target: < 64 MiB, flat
#   5  scaling: time per GiB at 4 GiB against that at 1 GiB (a line a minute, see below)
#                                                                            target: 0.9 - 1.1
#      and time per message at 4 GiB against that at 256 MiB, also with the fixed cost of a run
#      taken off (an empty run's time), and the cost of each message beyond a 16 MiB run (which
#      also pays the start of the reading)
#   6  resynchronisation: speed on a recording that is mostly a 1 GiB stretch of zeros, against
#      the pass-through speed of figure 1                                    target: >= 0.5
#   and: the optimised build writes the same bytes (standard output, standard error, exit status
#   and the three files) as an unoptimised (-O0) build of the same sources, and the snprintf
#   baseline the same file lines as vantrix.
#
# (Figure 3, the field formatter, is a Google Benchmark: build/bench-release/bench/format_bench.)
#
# Inputs are made with vantrix-synth in a scratch directory under $TMPDIR (or /tmp), read once
# before timing so the page cache is warm, and deleted at the end. Each figure is timed in
# ROUNDS rounds; in every round the program and its baseline run back to back, in alternating
# order. Printed: the median of the per-round ratios, their range, and the median times.
#
# With --reference BIN (a vantrix binary of an earlier version), figures 1 and 2 also time it
# against the current one, and the same-bytes check compares its output too. The same-bytes
# check runs on the 256 MiB and 1 GiB recordings at interval 0, the 1 GiB one at 1 s, the damaged
# recording (three dialogs), the zeros recording and the example flight of examples/.
#
# The run uses as many threads as the processors it may run on (at most 8): time it on 4, 2 and
# 1 of them with `taskset -c 0-3 bench/whole-run.sh ...`, `taskset -c 0,1 ...`, `taskset -c 0 ...`
# (the baselines run on the same processors). The same-bytes check also compares with
# VANTRIX_THREADS=1 (the loop on one thread) and with four threads in chunks of 4099 words (many
# chunk edges). The load of the machine is printed at the start and the end.
#
# Usage: bench/whole-run.sh [--rounds N] [--no-4gib] [--keep] [--scratch DIR] [--reference BIN]
# Needs: cmake, ninja, a C++20 compiler, GNU time (/usr/bin/time) for figure 4, about 8 GiB of
# free space in the scratch directory (4 GiB less with --no-4gib).
set -euo pipefail

with4g=1
reference=
benchOption() {
  case "$1" in
    --no-4gib) with4g=0; return 1 ;;
    --reference) reference=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); return 2 ;;
    *) return 0 ;;
  esac
}
source "$(dirname "$0")/common.sh"
plain=$root/build/bench-plain


# ---- builds ----------------------------------------------------------------------------------
say "== building (optimised: $release, plain -O0: $plain)"
cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTRIX_TESTS=OFF \
  -DVANTRIX_BENCH=ON >/dev/null
cmake --build "$release" --target vantrix vantrix-synth snprintf_baseline read_floor copy_only format_bench >/dev/null
cmake -S "$root" -B "$plain" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DVANTRIX_TESTS=OFF -DVANTRIX_BENCH=OFF >/dev/null
cmake --build "$plain" --target vantrix >/dev/null
vantrix=$release/src/vantrix
plainVantrix=$plain/src/vantrix
synth=$release/tools/vantrix-synth
baseline=$release/bench/snprintf_baseline
readFloor=$release/bench/read_floor
copyOnly=$release/bench/copy_only
formatBench=$release/bench/format_bench

timeTool=/usr/bin/time
if ! "$timeTool" -f %M true >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    say "== installing GNU time for the memory figure"
    apt-get install -y time >/dev/null 2>&1 || true
  fi
fi
"$timeTool" -f %M true >/dev/null 2>&1 || timeTool=

# ---- scratch directory and inputs ---------------------------------------------------------------
mkdir -p "$scratchParent"
scratch=$(mktemp -d "$scratchParent/vantrix-bench.XXXXXX")
cleanup() { if [ "$keep" = 0 ]; then rm -rf "$scratch"; else say "(kept $scratch)"; fi; }
trap cleanup EXIT

needKiB=$(( (with4g ? 9 : 5) * 1024 * 1024 ))
freeKiB=$(df -Pk "$scratch" | awk 'NR == 2 { print $4 }')
if [ "$freeKiB" -lt "$needKiB" ]; then
  if [ "$with4g" = 1 ] && [ "$freeKiB" -ge $((5 * 1024 * 1024)) ]; then
    say "!! only $((freeKiB / 1024)) MiB free in $scratchParent: leaving out the 4 GiB recording"
    with4g=0
  else
    say "!! only $((freeKiB / 1024)) MiB free in $scratchParent; need $((needKiB / 1024)) MiB"; exit 1
  fi
fi

say "== inputs in $scratch"
"$synth" --size 256MiB --seed 1 -o "$scratch/r256m.bus" 2>/dev/null
"$synth" --size 1GiB --seed 1 -o "$scratch/r1g.bus" 2>/dev/null
"$synth" --size 16MiB --seed 1 -o "$scratch/r16m.bus" 2>/dev/null
[ "$with4g" = 1 ] && "$synth" --size 4GiB --seed 1 -o "$scratch/r4g.bus" 2>/dev/null
"$synth" --size 1GiB --seed 2 --nav17-rate 100 --nav29-rate 50 -o "$scratch/busy.bus" 2>/dev/null
# 1 MiB of recording, 1 GiB of zeros (no sync value anywhere in it), 1 MiB of recording.
head -c 1048576 "$scratch/r1g.bus" >"$scratch/hole.bus"
head -c 1073741824 /dev/zero >>"$scratch/hole.bus"
tail -c 1048576 "$scratch/r1g.bus" >>"$scratch/hole.bus"
"$synth" --duration 20000 --seed 7 --garbage 997 --stray-sync 1009 --zero-count 1013 \
  --over32-count 2003 --big-count 5003 --gps-outage 3000:40 --nav-dropout 5000:10 \
  --midnight-at 15000 --start-date 2024-05-31 --truncate-last --odd-length \
  -o "$scratch/faults.bus" 2>/dev/null
"$synth" --duration 240 --seed 1 -o "$scratch/flight.bus" >/dev/null 2>&1  # the example flight (examples/)
# The inputs were just written: wait until they are on disk, so that no write-back of several
# gigabytes runs beside the timed runs.
sync
for f in "$scratch"/*.bus; do note "$(basename "$f"): $(stat -c %s "$f") bytes"; cat "$f" >/dev/null; done

work=$scratch/work
mkdir -p "$work"
dialog() { printf '%s\n%s\n' "$1" "$2" >"$scratch/dialog.$3"; }
dialog "$scratch/r1g.bus" "17, 1.0, 0, 999, T" pass
dialog "$scratch/r1g.bus" "17, 0, 0, 999, T" heavy
dialog "$scratch/busy.bus" "17, 1.0, 0, 999, T" busypass
dialog "$scratch/busy.bus" "17, 0, 0, 999, T" busyheavy
dialog "$scratch/r256m.bus" "17, 1.0, 0, 999, T" rss256m
dialog "$scratch/r4g.bus" "17, 1.0, 0, 999, T" rss4g
# Figure 5 writes a line a minute: a flight of days passes GPS midnight on its first day, after
# which no output step comes (the time of day stays below that of the last step), so at 1 s the
# 256 MiB run would spend a far larger share of its time on file lines than the 4 GiB run.
dialog "$scratch/r256m.bus" "17, 60, 0, 999, T" r256m
dialog "$scratch/r4g.bus" "17, 60, 0, 999, T" r4g
dialog "$scratch/r1g.bus" "17, 60, 0, 999, T" r1g60
dialog "$scratch/hole.bus" "17, 1.0, 0, 999, T" hole
: >"$scratch/empty.bus"
dialog "$scratch/empty.bus" "17, 60, 0, 999, T" empty
dialog "$scratch/r16m.bus" "17, 60, 0, 999, T" r16m

# ---- timing helpers -------------------------------------------------------------------------------
# Seconds taken by a command (its output files go to $work, emptied first).
seconds() {
  rm -f "$work"/vantrix.coo "$work"/vantrix.vel "$work"/test.vel
  local t0=$EPOCHREALTIME
  "$@"
  local t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}
runCat() { cat "$1" >/dev/null; }
runVantrix() { (cd "$work" && "$vantrix" <"$scratch/dialog.$1" >"$work/stdout.$1"); }
runReference() { (cd "$work" && "$reference" <"$scratch/dialog.$1" >/dev/null); }
runBaseline() { (cd "$work" && "$baseline" <"$scratch/dialog.$1" >/dev/null); }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f\n", a / b }'; }

# "Total records read:" of the run's summary: the number of messages.
messagesOf() { awk '/Total records read:/ { s = $0; sub(/^ *Total records read: */, "", s); print s + 0 }' "$work/stdout.$1"; }

# On a shared machine the host's other work can halve the speed of the same code for seconds at a
# time, and compute-bound work slows more than a copy. A short formatter run before the timed
# runs and after them shows whether the processors were busy: compare its figures with the same
# check on a quiet machine.
processorCheck() {
  "$formatBench" --benchmark_filter='formatFixedAgainstToChars/F13_7' --benchmark_min_time=0.2 \
    --benchmark_format=csv 2>/dev/null |
    awk -F, -v when="$1" '$1 ~ /AgainstToChars/ { printf "processor check (%s): formatFixed %.1f ns, std::to_chars %.1f ns a field\n", when, $11, $13 }'
}
note "$(processorCheck before)"
note "processors this run may use: $(nproc); load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# ---- figure 1 ----------------------------------------------------------------------------------------
say "== figure 1: pass-through, 1 GiB, interval 1 s, velocities on (target: vantrix/cat <= 1.5)"
pairs1=$(sideBySide "runVantrix pass" "runCat $scratch/r1g.bus")
reportPairs "figure 1" vantrix cat "$pairs1" a/b
if [ -n "$reference" ]; then
  reportPairs "figure 1, reference" "reference" cat "$(sideBySide "runReference pass" "runCat $scratch/r1g.bus")" a/b
  reportPairs "figure 1, reference against vantrix" "reference" vantrix "$(sideBySide "runReference pass" "runVantrix pass")" a/b
fi

# ---- figure 1, floor --------------------------------------------------------------------------------
# The run overlaps the helper thread's reads with the main thread's walk, so it takes no less than
# the longer of the two; each against cat in the same rounds.
say "== figure 1, floor: the helper thread's reads alone, and the main thread's record walk alone"
runFloorCopy() { "$readFloor" copy "$scratch/r1g.bus" >/dev/null; }
reportPairs "figure 1 floor, reads alone" "read_floor copy" cat "$(sideBySide runFloorCopy "runCat $scratch/r1g.bus")" a/b
pairsWalk=$(for ((i = 1; i <= rounds; i++)); do
  if ((i % 2)); then w=$("$readFloor" walk "$scratch/r1g.bus"); c=$(seconds runCat "$scratch/r1g.bus")
  else c=$(seconds runCat "$scratch/r1g.bus"); w=$("$readFloor" walk "$scratch/r1g.bus"); fi
  read -r walkCpu walkWall helperCpu <<<"$w"
  echo "$walkCpu $c $walkWall $helperCpu"
done)
reportPairs "figure 1 floor, walk alone (main-thread CPU time)" "walk" cat "$pairsWalk" a/b
note "the walk's loop took (wall) median $(awk '{ print $3 }' <<<"$pairsWalk" | stats | cut -d' ' -f1) s"
# While the walk runs, the helper's copy shares the caches and the memory with it: its CPU time
# then is the floor a run can reach.
reportPairs "figure 1 floor, the helper's reads beside the walk (its CPU time)" "helper" cat \
  "$(awk '{ print $4, $2 }' <<<"$pairsWalk")" a/b

# ---- figure 2 ----------------------------------------------------------------------------------------
say "== figure 2: output-heavy, 1 GiB, interval 0 (target: vantrix/copy-only <= 4)"
# The byte counts of the three files, from one run; then the files stay in place, and both sides
# write into them from their start and cut them after the last byte, as a run does.
runVantrix heavy
heavyBytes=()
for f in vantrix.coo vantrix.vel test.vel; do heavyBytes+=("$(stat -c %s "$work/$f")"); done
note "lines per file: $(($(wc -l <"$work/vantrix.coo"))); bytes: ${heavyBytes[*]}"
secondsInPlace() {
  local t0=$EPOCHREALTIME
  "$@"
  local t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}
# As sideBySide, but the files stay in place between rounds (the output-heavy runs write over
# the files of the round before, as the copy-only baselines do).
sideBySideInPlace() {
  local a=$1 b=$2 i ta tb
  for ((i = 1; i <= rounds; i++)); do
    if ((i % 2)); then ta=$(secondsInPlace $a); tb=$(secondsInPlace $b); else tb=$(secondsInPlace $b); ta=$(secondsInPlace $a); fi
    echo "$ta $tb"
  done
}
runCopyOnly() {
  cat "$scratch/r1g.bus" >/dev/null
  local i=0 f
  for f in vantrix.coo vantrix.vel test.vel; do
    dd if=/dev/zero of="$work/$f" bs=1M count="${heavyBytes[$i]}" iflag=count_bytes conv=notrunc status=none
    truncate -s "${heavyBytes[$i]}" "$work/$f"
    i=$((i + 1))
  done
}
reportPairs "figure 2" vantrix copy-only "$(sideBySideInPlace "runVantrix heavy" runCopyOnly)" a/b
runCopyOnlyProcess() { (cd "$work" && "$copyOnly" "$1" "${heavyBytes[@]}"); }
reportPairs "figure 2 (one-process copy-only)" vantrix copy_only \
  "$(sideBySideInPlace "runVantrix heavy" "runCopyOnlyProcess $scratch/r1g.bus")" a/b
reportPairs "figure 2' (snprintf)" vantrix snprintf_baseline "$(sideBySide "runVantrix heavy" "runBaseline heavy")" b/a
if [ -n "$reference" ]; then
  reportPairs "figure 2, reference" vantrix reference "$(sideBySide "runVantrix heavy" "runReference heavy")" b/a
fi

# ---- figure 4 ----------------------------------------------------------------------------------------
say "== figure 4: peak resident memory (target: < 64 MiB, not growing with the recording)"
if [ -n "$timeTool" ]; then
  rssOf() { (cd "$work" && "$timeTool" -f %M -o "$scratch/rss.$1" "$vantrix" <"$scratch/dialog.$1" >/dev/null); cat "$scratch/rss.$1"; }
  rss256=$(rssOf rss256m); rss1g=$(rssOf pass)
  say "figure 4: peak RSS 256 MiB: $((rss256 / 1024)) MiB ($rss256 KiB), 1 GiB: $((rss1g / 1024)) MiB ($rss1g KiB)"
  if [ "$with4g" = 1 ]; then
    rss4g=$(rssOf rss4g)
    say "figure 4: peak RSS 4 GiB: $((rss4g / 1024)) MiB ($rss4g KiB); 4 GiB / 256 MiB = $(ratio "$rss4g" "$rss256")"
  fi
else
  say "figure 4: skipped (no GNU time at /usr/bin/time)"
fi

# ---- figure 5 ----------------------------------------------------------------------------------------
if [ "$with4g" = 1 ]; then
  say "== figure 5: scaling, time per GiB at 4 GiB against 1 GiB, interval 60 s (target: 0.9 - 1.1)"
  pairs5=$(sideBySide "runVantrix r4g" "runVantrix r1g60")
  bytes4g=$(stat -c %s "$scratch/r4g.bus"); bytes1g=$(stat -c %s "$scratch/r1g.bus")
  perGiB=$(awk -v a="$bytes4g" -v b="$bytes1g" '{ printf "%.4f %.4f\n", $1 / a * 1073741824, $2 / b * 1073741824 }' <<<"$pairs5")
  reportPairs "figure 5 (time per GiB)" "4 GiB" "1 GiB" "$perGiB" a/b s
  say "== figure 5, per message: 4 GiB against 256 MiB, interval 60 s"
  # Each round also times a run on an empty recording: the fixed cost of a run (start-up, the
  # output files), taken off both times for the second ratio, the cost per message alone. And a
  # run on a 16 MiB recording, which also pays what only the first megabytes of a run cost (the
  # read-ahead buffers' first touch, the caches filling): the third ratio is the cost of each
  # message beyond those of the 16 MiB run.
  triples5=$(for ((i = 1; i <= rounds; i++)); do
    if ((i % 2)); then
      a=$(seconds runVantrix r4g); b=$(seconds runVantrix r256m); c=$(seconds runVantrix empty)
      d=$(seconds runVantrix r16m)
    else
      d=$(seconds runVantrix r16m); c=$(seconds runVantrix empty); b=$(seconds runVantrix r256m)
      a=$(seconds runVantrix r4g)
    fi
    echo "$a $b $c $d"
  done)
  m4g=$(messagesOf r4g); m256=$(messagesOf r256m)
  perMessage=$(awk -v a="$m4g" -v b="$m256" '{ printf "%.4f %.4f\n", $1 / a * 1e9, $2 / b * 1e9 }' <<<"$triples5")
  reportPairs "figure 5 (time per message)" "4 GiB" "256 MiB" "$perMessage" a/b ns
  marginal=$(awk -v a="$m4g" -v b="$m256" '{ printf "%.4f %.4f\n", ($1 - $3) / a * 1e9, ($2 - $3) / b * 1e9 }' <<<"$triples5")
  reportPairs "figure 5 (less the empty run's time)" "4 GiB" "256 MiB" "$marginal" a/b ns
  m16=$(messagesOf r16m)
  beyond16=$(awk -v a="$m4g" -v b="$m256" -v c="$m16" \
    '{ printf "%.4f %.4f\n", ($1 - $4) / (a - c) * 1e9, ($2 - $4) / (b - c) * 1e9 }' <<<"$triples5")
  reportPairs "figure 5 (beyond a 16 MiB run)" "4 GiB" "256 MiB" "$beyond16" a/b ns
  note "messages: 4 GiB $m4g, 256 MiB $m256, 16 MiB $m16; empty recording: median $(awk '{ print $3 }' <<<"$triples5" | stats | cut -d' ' -f1) s; 16 MiB: median $(awk '{ print $4 }' <<<"$triples5" | stats | cut -d' ' -f1) s"
else
  say "== figure 5: skipped (no 4 GiB recording)"
fi

# ---- figure 6 ----------------------------------------------------------------------------------------
say "== figure 6: resynchronisation across 1 GiB of zeros (target: its speed / pass-through speed >= 0.5)"
pairs6=$(sideBySide "runVantrix hole" "runVantrix pass")
holeBytes=$(stat -c %s "$scratch/hole.bus"); passBytes=$(stat -c %s "$scratch/r1g.bus")
speeds=$(awk -v h="$holeBytes" -v p="$passBytes" '{ printf "%.3f %.3f\n", p / $2 / 1048576, h / $1 / 1048576 }' <<<"$pairs6")
reportPairs "figure 6 (speed)" "pass-through" "zeros" "$speeds" b/a MiB/s
note "rejection lines in the zeros run: $(grep -c 'rechdr not ok' "$work/stdout.hole")"
catHole=$(for ((i = 1; i <= rounds; i++)); do seconds runCat "$scratch/hole.bus"; done | stats | cut -d' ' -f1)
note "cat of the zeros recording: median $catHole s"

# ---- figure 7 ----------------------------------------------------------------------------------------
say "== figure 7: a run on an empty recording against /bin/true (target: <= 1.5)"
runTrue() { /bin/true; }
reportPairs "figure 7" "empty run" /bin/true "$(sideBySide "runVantrix empty" runTrue)" a/b

# ---- figure 8 ----------------------------------------------------------------------------------------
say "== figure 8: busy bus, 1 GiB, navigation at 100 Hz on 17 and 50 Hz on 29"
reportPairs "figure 8, pass-through" vantrix cat "$(sideBySide "runVantrix busypass" "runCat $scratch/busy.bus")" a/b
runVantrix busyheavy
heavyBytes=()
for f in vantrix.coo vantrix.vel test.vel; do heavyBytes+=("$(stat -c %s "$work/$f")"); done
reportPairs "figure 8, output-heavy (one-process copy-only)" vantrix copy_only \
  "$(sideBySideInPlace "runVantrix busyheavy" "runCopyOnlyProcess $scratch/busy.bus")" a/b
if [ -n "$reference" ]; then
  reportPairs "figure 8, pass-through, reference" vantrix reference "$(sideBySide "runVantrix busypass" "runReference busypass")" b/a
fi

note "$(processorCheck after)"
note "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# ---- same bytes ----------------------------------------------------------------------------------------
say "== same bytes: optimised build against the plain -O0 build${reference:+ and the reference}"
same=1
midnightWarning="vantrix: warning: GPS time of day passed midnight at sample time "
checkRun() {  # recording (in $scratch), dialog values; or "example" for the example flight
  local name=$1 values=${2:-} d others="plain one-thread small-chunks"
  [ -n "$reference" ] && others="$others reference"
  for d in opt $others; do
    rm -rf "$scratch/check.$d"; mkdir -p "$scratch/check.$d"
    local bin=$vantrix; [ "$d" = plain ] && bin=$plainVantrix; [ "$d" = reference ] && bin=$reference
    # The loop on one thread, and on four in chunks of 4099 words.
    local threads= chunks=
    [ "$d" = one-thread ] && threads=1
    [ "$d" = small-chunks ] && threads=4 && chunks=4099
    local -a cmd=(env)
    [ -n "$threads" ] && cmd+=("VANTRIX_THREADS=$threads")
    [ -n "$chunks" ] && cmd+=("VANTRIX_CHUNK_WORDS=$chunks")
    cmd+=("$bin")
    if [ "$name" = example ]; then  # its dialog names the recording relative to the directory
      ln -s "$scratch/flight.bus" "$scratch/check.$d/flight.bus"
      (cd "$scratch/check.$d" && "${cmd[@]}" <"$root/examples/example.dialog" >stdout 2>stderr; echo $? >status)
    else
      (cd "$scratch/check.$d" && printf '%s\n%s\n' "$scratch/$name" "$values" | "${cmd[@]}" >stdout 2>stderr; echo $? >status)
    fi
  done
  local f result
  for d in $others; do
    result=same
    for f in stdout stderr status vantrix.coo vantrix.vel test.vel; do
      if [ -e "$scratch/check.opt/$f" ] || [ -e "$scratch/check.$d/$f" ]; then
        if [ "$d" = reference ] && [ "$f" = stderr ] && ! cmp -s "$scratch/check.opt/$f" "$scratch/check.$d/$f"; then
          # A reference built before the warning of output stopped at GPS midnight lacks that line.
          cmp -s <(grep -v "^$midnightWarning" "$scratch/check.opt/$f") <(grep -v "^$midnightWarning" "$scratch/check.$d/$f") &&
            { result="same but for the midnight warning"; continue; }
        fi
        cmp -s "$scratch/check.opt/$f" "$scratch/check.$d/$f" || { result="DIFFERENT ($f)"; same=0; }
      fi
    done
    note "$name${values:+, '$values'}, against $d: $result (exit status $(cat "$scratch/check.opt/status"), $(wc -l <"$scratch/check.opt/vantrix.coo") coordinate lines)"
  done
}
checkRun r256m.bus "17, 0, 0, 999, T"
checkRun r1g.bus "17, 0, 0, 999, T"
checkRun r1g.bus "17, 1.0, 0, 999, T"
checkRun faults.bus "17, 0, 0, 999, T"
checkRun faults.bus "29, 0.5, 10, 30, T"
checkRun faults.bus "16, 1.0, 0, 999, F"
checkRun hole.bus "17, 1.0, 0, 999, T"
checkRun example
# The baseline's lines of figure 2 against vantrix's, on the same input.
rm -f "$work"/vantrix.coo "$work"/vantrix.vel "$work"/test.vel
runBaseline heavy
for f in vantrix.coo vantrix.vel test.vel; do mv "$work/$f" "$work/baseline.$f"; done
runVantrix heavy
for f in vantrix.coo vantrix.vel test.vel; do
  if cmp -s "$work/$f" "$work/baseline.$f"; then note "baseline $f: same as vantrix's"
  else note "baseline $f: DIFFERENT from vantrix's"; same=0; fi
done
if [ "$same" = 1 ]; then say "same bytes: yes"; else say "same bytes: NO"; exit 1; fi
