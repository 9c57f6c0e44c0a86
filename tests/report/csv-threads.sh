#!/usr/bin/env bash
# vantrix.csv made by several threads in short stretches is the file one thread makes, byte for
# byte, and so is everything else the report writes: on runs whose files pair line by line, on a
# run without velocity files, in a window, and on files cut short or with lines lost in the
# middle (where a stretch's guessed start in the velocity or test file is wrong and the stretch
# is made again from where the one before ended).
#   csv-threads.sh VANTRIX SYNTH REPORT
set -euo pipefail
vantrix="$(realpath "$1")" synth="$(realpath "$2")" report="$(realpath "$3")"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for scenario in damaged flight positions; do
  bash "$here/make-run.sh" "$vantrix" "$synth" "$scenario" "$work/$scenario"
done
copy() { rm -rf "$work/$2"; cp -r "$work/$1" "$work/$2"; }
copy flight test-cut && head -n -5 "$work/flight/test.vel" >"$work/test-cut/test.vel"
copy flight vel-hole && sed -i '1000,1030d' "$work/vel-hole/vantrix.vel"
copy flight coo-cut && head -n -700 "$work/flight/vantrix.coo" >"$work/coo-cut/vantrix.coo"
copy flight vel-first && sed -i '1d' "$work/vel-first/vantrix.vel" && sed -i '1d' "$work/vel-first/test.vel"
# A killed run: the last line of the coordinates cut in the middle.
copy flight coo-killed && truncate -s -40 "$work/coo-killed/vantrix.coo"

failed=0
check() {
  local run=$1
  shift
  VANTRIX_REPORT_CSV_THREADS=1 "$report" "$work/$run" -o "$work/one" "$@" 2>"$work/one.err"
  VANTRIX_REPORT_CSV_THREADS=3 VANTRIX_REPORT_CSV_STRETCH=97 "$report" "$work/$run" -o "$work/three" "$@" \
    2>"$work/three.err"
  if diff -r "$work/one" "$work/three" >/dev/null && cmp -s "$work/one.err" "$work/three.err"; then
    echo "same: $run $* ($(($(wc -l <"$work/one/vantrix.csv") - 1)) rows)"
  else
    echo "FAIL: $run $*: the files differ"
    diff -r "$work/one" "$work/three" | head -5 || true
    failed=1
  fi
  rm -rf "$work/one" "$work/three"
}
# A report that fails (a malformed line in the middle): the same message and status with three
# threads, and nothing left behind in the output folder.
fails() {
  local run=$1 status1=0 status3=0
  mkdir -p "$work/one" "$work/three"
  VANTRIX_REPORT_CSV_THREADS=1 "$report" "$work/$run" -o "$work/one" 2>"$work/one.err" || status1=$?
  VANTRIX_REPORT_CSV_THREADS=3 VANTRIX_REPORT_CSV_STRETCH=97 "$report" "$work/$run" -o "$work/three" \
    2>"$work/three.err" || status3=$?
  if [ "$status1" != 0 ] && [ "$status1" = "$status3" ] && cmp -s "$work/one.err" "$work/three.err" &&
    [ -z "$(ls -A "$work/three")" ]; then
    echo "same failure: $run ($(head -c 120 "$work/one.err"))"
  else
    echo "FAIL: $run: status $status1 / $status3, or the messages differ, or files were left"
    cat "$work/one.err" "$work/three.err"
    ls -A "$work/three"
    failed=1
  fi
  rm -rf "$work/one" "$work/three"
}
copy flight coo-bad && sed -i '9000s/^  9/ x9/' "$work/coo-bad/vantrix.coo"
copy flight vel-bad && sed -i '12000s/$/ /' "$work/vel-bad/vantrix.vel"
fails coo-bad
fails vel-bad

check damaged
check flight
check flight --from 9:40:00 --to 9:52:30
check positions
check test-cut
check vel-hole
check coo-cut
check vel-first
check coo-killed
exit "$failed"
