#!/usr/bin/env bash
# Whole run for the report: vantrix on a synthetic recording, then vantrix-report, then the
# independent check of every file it wrote.
#   whole-run.sh VANTRIX SYNTH REPORT SCENARIO [report options...]
# With the option --no-console the run's console.txt is removed before reporting; with
# --no-recording the recording; --moved-recording moves it away and names it with --recording;
# --job-recording makes the dialog name /dev/fd/3 and job.json the recording, as vantrix-job does.
set -euo pipefail
vantrix="$(realpath "$1")" synth="$(realpath "$2")" report="$(realpath "$3")" scenario="$4"
shift 4
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bash "$here/make-run.sh" "$vantrix" "$synth" "$scenario" "$work/run"
options=()
checks=()
for option in "$@"; do
  case "$option" in
    --no-console) rm "$work/run/console.txt" ;;
    --no-recording) rm "$work/run/flight.bus"; checks+=(--no-recording) ;;
    --moved-recording) mv "$work/run/flight.bus" "$work/moved.bus"; options+=(--recording "$work/moved.bus") ;;
    --job-recording)
      sed -i '1s|.*|/dev/fd/3|' "$work/run/dialog.txt"
      printf '{"recording": "%s"}\n' "$work/run/flight.bus" > "$work/run/job.json"
      ;;
    *) options+=("$option"); checks+=("$option") ;;
  esac
done
before="$(cd "$work/run" && sha256sum vantrix.coo $(ls vantrix.vel test.vel 2>/dev/null))"
"$report" "$work/run" -o "$work/out" "${options[@]}"
after="$(cd "$work/run" && sha256sum vantrix.coo $(ls vantrix.vel test.vel 2>/dev/null))"
[ "$before" = "$after" ] || { echo "FAIL: the run's files changed"; exit 1; }
python3 "$here/check_report_files.py" "$work/run" "$work/out" "${checks[@]}"
