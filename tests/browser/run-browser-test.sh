#!/usr/bin/env bash
# The report page in a real browser: vantrix runs (the bundled example, a half-hour flight with
# gaps, a damaged recording, an empty one, the example without its console, the example without
# velocity files), vantrix-report on each, then check-report.mjs opens each page in
# Debian's headless Chromium with networking off. Screenshots are kept in ARTIFACTS_DIR.
#   run-browser-test.sh VANTRIX SYNTH REPORT ARTIFACTS_DIR
set -euo pipefail
vantrix="$(realpath "$1")" synth="$(realpath "$2")" report="$(realpath "$3")" artifacts="$4"
here="$(cd "$(dirname "$0")" && pwd)"
command -v chromium >/dev/null || { echo "FAIL: no chromium on PATH (tools/setup.sh test installs it)"; exit 1; }
command -v node >/dev/null || { echo "FAIL: no node on PATH (tools/setup.sh test installs it)"; exit 1; }
[ -d "$here/node_modules/playwright-core" ] ||
  { echo "FAIL: tests/browser/node_modules missing (tools/setup.sh test runs npm ci there)"; exit 1; }
mkdir -p "$artifacts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

all_panels=track,height,attitude,heading,velocity,acceleration,vertical,quality,events
bash "$here/../report/make-run.sh" "$vantrix" "$synth" example "$work/example"
"$report" "$work/example"
node "$here/check-report.mjs" "$work/example/report.html" "$work/example/console.txt" \
  --panels "$all_panels" --events 0 --screenshot "$artifacts/report-example.png" \
  --preview "$artifacts/report-preview.png" --desktop "$artifacts/report-desktop.png" \
  --phone "$artifacts/report-phone.png" --pdf "$artifacts/report-a4.pdf"

# Half an hour at 10 lines a second with a GPS outage and a dropout: every line drawn in a
# 2-minute window, the series broken at both gaps.
bash "$here/../report/make-run.sh" "$vantrix" "$synth" flight "$work/flight"
"$report" "$work/flight"
[ -d "$work/flight/report-data" ] || { echo "FAIL: no report-data/ beside the page of a thinned run"; exit 1; }
events="$(grep -c -e '^ gps time gap:' -e '^ \*\*\* rechdr not ok' "$work/flight/console.txt" || true)"
node "$here/check-report.mjs" "$work/flight/report.html" "$work/flight/console.txt" \
  --panels "$all_panels" --events "$events" --gap-break --coo "$work/flight/vantrix.coo" \
  --zoom-window "$artifacts/report-zoomed.png" --screenshot "$artifacts/report-flight.png"

bash "$here/../report/make-run.sh" "$vantrix" "$synth" empty "$work/empty"
"$report" "$work/empty" 2>/dev/null
node "$here/check-report.mjs" "$work/empty/report.html" "$work/empty/console.txt" \
  --panels "$all_panels" --events 0 --empty

bash "$here/../report/make-run.sh" "$vantrix" "$synth" damaged "$work/damaged"
"$report" "$work/damaged"
events="$(grep -c -e '^ gps time gap:' -e '^ \*\*\* rechdr not ok' "$work/damaged/console.txt")"
node "$here/check-report.mjs" "$work/damaged/report.html" "$work/damaged/console.txt" \
  --panels "$all_panels" --events "$events" --screenshot "$artifacts/report-damaged.png"

rm "$work/example/console.txt"
"$report" "$work/example" -o "$work/no-console" 2>/dev/null
node "$here/check-report.mjs" "$work/no-console/report.html" - --panels "$all_panels" --events 0
# Without the recording the quality panel says so.
mv "$work/example/flight.bus" "$work/moved.bus"
"$report" "$work/example" -o "$work/no-recording" 2>/dev/null
node "$here/check-report.mjs" "$work/no-recording/report.html" - --panels "$all_panels" --events 0 --quality missing
"$report" "$work/example" -o "$work/moved" --recording "$work/moved.bus" 2>/dev/null
node "$here/check-report.mjs" "$work/moved/report.html" - --panels "$all_panels" --events 0
bash "$here/../report/make-run.sh" "$vantrix" "$synth" positions "$work/positions"
"$report" "$work/positions"
node "$here/check-report.mjs" "$work/positions/report.html" "$work/positions/console.txt" \
  --panels track,height,attitude,heading,quality,events --events 0
echo "screenshots in $artifacts"
