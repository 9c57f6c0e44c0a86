#!/usr/bin/env bash
# Whole run for the report: vantrix on a synthetic recording, then vantrix-report, then the
# independent check of every file it wrote.
#   whole-run.sh VANTRIX SYNTH REPORT SCENARIO [report options...]
# With the option --no-console the run's console.txt is removed before reporting.
set -euo pipefail
vantrix="$(realpath "$1")" synth="$(realpath "$2")" report="$(realpath "$3")" scenario="$4"
shift 4
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bash "$here/make-run.sh" "$vantrix" "$synth" "$scenario" "$work/run"
options=()
for option in "$@"; do
  if [ "$option" = --no-console ]; then rm "$work/run/console.txt"; else options+=("$option"); fi
done
before="$(cd "$work/run" && sha256sum vantrix.coo $(ls vantrix.vel test.vel 2>/dev/null))"
"$report" "$work/run" -o "$work/out" "${options[@]}"
after="$(cd "$work/run" && sha256sum vantrix.coo $(ls vantrix.vel test.vel 2>/dev/null))"
[ "$before" = "$after" ] || { echo "FAIL: the run's files changed"; exit 1; }
python3 "$here/check_report_files.py" "$work/run" "$work/out" "${options[@]}"
