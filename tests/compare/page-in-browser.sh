#!/usr/bin/env bash
# vantrix-compare --html in a real browser: two runs of vantrix on one synthetic flight, the new
# one with a few latitudes and velocities changed by one last digit; the page must open offline
# in headless Chromium with exactly the two difference panels drawn and the files table showing
# what --json says.
#
#   page-in-browser.sh VANTRIX VANTRIX_SYNTH VANTRIX_COMPARE BROWSER_TEST_DIR ARTIFACT_DIR
set -euo pipefail
vantrix=$1 synth=$2 compare=$3 browser=$4 artifacts=$5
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
bump "$scratch/new/vantrix.vel" 24 100 103

status=0
"$compare" --json --html "$scratch/page.html" "$scratch/old" "$scratch/new" >"$scratch/answer.json" || status=$?
if [ "$status" != 1 ]; then
  echo "FAIL: vantrix-compare exit status $status, expected 1" >&2
  exit 1
fi
mkdir -p "$artifacts"
node "$browser/check-compare.mjs" "$scratch/page.html" "$scratch/answer.json" \
  --panels coo-lat_deg,vel-vel1_m_s --screenshot "$artifacts/compare-page.png"
