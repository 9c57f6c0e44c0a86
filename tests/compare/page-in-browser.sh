#!/usr/bin/env bash
# vantrix-compare --html in a real browser: two runs of vantrix on one synthetic flight, the new
# one with a few latitudes and velocities and one height changed by one last digit; the page must
# open offline in headless Chromium with exactly the three difference panels drawn, each in its
# column's unit, and the files table showing
# what --json says. Then vantrix-report --compare: the new run's report with the same panels
# after its own.
#
#   page-in-browser.sh VANTRIX VANTRIX_SYNTH VANTRIX_COMPARE VANTRIX_REPORT BROWSER_TEST_DIR ARTIFACT_DIR
set -euo pipefail
vantrix=$1 synth=$2 compare=$3 report=$4 browser=$5 artifacts=$6
if [ ! -d "$browser/node_modules/playwright-core" ]; then
  echo "FAIL: the browser-test driver is not installed: run tools/setup.sh test (npm ci in $browser)" >&2
  exit 1
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vantrix-compare-page.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

"$synth" --duration 200 -o "$scratch/flight.bin" 2>/dev/null
for run in old new; do
  mkdir "$scratch/$run"
  (cd "$scratch/$run" && printf '../flight.bin\n17, 1.0, 0, 48, T\n' | "$vantrix" >console.txt)
done
# One last digit up in the given column of lines FROM to TO (CR LF kept: awk splits at LF).
bump() {  # FILE COLUMN FROM TO
  awk -v c="$2" -v from="$3" -v to="$4" '
    NR >= from && NR <= to { d = substr($0, c, 1); d = d == "9" ? "8" : d + 1; $0 = substr($0, 1, c - 1) d substr($0, c + 1) }
    { printf "%s\n", $0 }' "$1" >"$1.changed"
  mv "$1.changed" "$1"
}
bump "$scratch/new/vantrix.coo" 23 40 60
bump "$scratch/new/vantrix.vel" 24 100 140
bump "$scratch/new/vantrix.coo" 45 80 80  # one height, 0.1 m up

status=0
"$compare" --json --html "$scratch/page.html" "$scratch/old" "$scratch/new" >"$scratch/answer.json" || status=$?
if [ "$status" != 1 ]; then
  echo "FAIL: vantrix-compare exit status $status, expected 1" >&2
  exit 1
fi
mkdir -p "$artifacts"
node "$browser/check-compare.mjs" "$scratch/page.html" "$scratch/answer.json" \
  --panels coo-lat_deg,coo-height_m,vel-vel1_m_s --screenshot "$artifacts/compare-page.png"

"$report" "$scratch/new" --compare "$scratch/old" -o "$scratch/report"
events="$(grep -c -e '^ gps time gap:' -e '^ \*\*\* rechdr not ok' "$scratch/new/console.txt" || true)"
node "$browser/check-report.mjs" "$scratch/report/report.html" "$scratch/new/console.txt" \
  --panels track,height,attitude,heading,velocity,acceleration,vertical,quality,events,coo-lat_deg,coo-height_m,vel-vel1_m_s \
  --events "$events" --quality missing --screenshot "$artifacts/report-compare.png"
grep -q 'id="findings-coo"' "$scratch/report/report.html" || { echo "FAIL: no findings in the report" >&2; exit 1; }

# An archive that is not there is trouble for the report (exit 1, nothing written).
status=0
"$report" "$scratch/new" --compare "$scratch/missing" -o "$scratch/report2" 2>"$scratch/err" || status=$?
if [ "$status" != 1 ] || ! grep -q -- '--compare: .*missing: no such folder' "$scratch/err" || [ -e "$scratch/report2/report.html" ]; then
  echo "FAIL: vantrix-report --compare with a missing archive: exit $status, $(cat "$scratch/err")" >&2
  exit 1
fi
