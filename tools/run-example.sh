#!/usr/bin/env bash
# Builds VANTRIX, makes the example flight recording and runs the program on it in
# scratch/example/, leaving vantrix.coo, vantrix.vel and test.vel there, and the console in
# console.txt (for vantrix-report, built here too).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash tools/setup.sh build
cmake --preset release >/dev/null
cmake --build --preset release --target vantrix vantrix-synth vantrix-report >/dev/null
mkdir -p scratch/example
cd scratch/example
"$root/build/release/tools/vantrix-synth" --duration 240 --seed 1 -o flight.bus >/dev/null 2>&1
"$root/build/release/src/vantrix" < "$root/examples/example.dialog" | tee console.txt
echo
echo "Output files in scratch/example/:"
ls -l vantrix.coo vantrix.vel test.vel console.txt
