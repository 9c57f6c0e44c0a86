#!/usr/bin/env bash
# Makes a finished VANTRIX run in DIR for the report tests: a synthetic recording, the real
# vantrix on it with its console captured in console.txt (as the README shows).
#   make-run.sh VANTRIX SYNTH SCENARIO DIR
# Scenarios:
#   example   the bundled example flight and dialog (examples/)
#   damaged   GPS outages, garbage before records and stray sync words; averaging over 0.5 s
#   positions the example flight without velocity files (F), every sample (interval 0)
#   long      a 10-minute flight, every sample: 30 000 lines a file, so the panels are thinned
#   flight    a 30-minute flight at 10 lines a second with a 43-second GPS outage and a 5-second
#             navigation dropout: 18 000 lines a file, 1 200 in two minutes
#   empty     an empty recording: the run has no samples
set -euo pipefail
vantrix="$(realpath "$1")" synth="$(realpath "$2")" scenario="$3" dir="$4"
root="$(cd "$(dirname "$0")/../.." && pwd)"
mkdir -p "$dir"
cd "$dir"
case "$scenario" in
  example)
    "$synth" --duration 240 --seed 1 -o flight.bus >/dev/null 2>&1
    cp "$root/examples/example.dialog" dialog
    ;;
  damaged)
    "$synth" --duration 300 --seed 3 --gps-outage 100:6 --gps-outage 200:12 --garbage 5000 \
      --stray-sync 7000 -o flight.bus >/dev/null 2>&1
    printf 'flight.bus\n17, 0.5, 0, 48, T\n' > dialog
    ;;
  positions)
    "$synth" --duration 240 --seed 1 -o flight.bus >/dev/null 2>&1
    printf 'flight.bus\n17, 0, 0, 48, F\n' > dialog
    ;;
  long)
    "$synth" --duration 600 --seed 5 --gps-outage 300:4 -o flight.bus >/dev/null 2>&1
    printf 'flight.bus\n17, 0, 0, 48, T\n' > dialog
    ;;
  flight)
    "$synth" --duration 1800 --seed 7 --gps-outage 600:43 --nav-dropout 1200:5 -o flight.bus >/dev/null 2>&1
    printf 'flight.bus\n17, 0.1, 0, 48, T\n' > dialog
    ;;
  empty)
    : > flight.bus
    printf 'flight.bus\n17, 1.0, 0, 48, T\n' > dialog
    ;;
  *) echo "make-run.sh: unknown scenario $scenario" >&2; exit 2 ;;
esac
# dialog.txt, as vantrix-job keeps it: the report finds the recording and the run's parameters there.
cp dialog dialog.txt
"$vantrix" < dialog | tee console.txt >/dev/null
