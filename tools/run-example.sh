#!/usr/bin/env bash
# Builds VANTRIX, makes the example flight recording and runs the program on it in
# scratch/example/, leaving vantrix.coo, vantrix.vel and test.vel there, the dialog in dialog.txt
# and the console in console.txt (for vantrix-report, built here too).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash tools/setup.sh build
cmake --preset release >/dev/null
cmake --build --preset release --target vantrix vantrix-synth vantrix-report >/dev/null
mkdir -p scratch/example
cd scratch/example
"$root/build/release/tools/vantrix-synth" --duration 240 --seed 1 -o flight.bus >/dev/null 2>&1
# The dialog is kept beside the run, as vantrix-job keeps it, so that vantrix-report finds the
# recording for its navigation-quality panel.
cp "$root/examples/example.dialog" dialog.txt
"$root/build/release/src/vantrix" < dialog.txt | tee console.txt
echo
echo "Output files in scratch/example/:"
ls -l vantrix.coo vantrix.vel test.vel console.txt dialog.txt
