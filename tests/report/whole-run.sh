#!/usr/bin/env bash
# Whole run for the report: vantrix on a synthetic recording, then vantrix-report, then the
# independent check of every file it wrote.
#   whole-run.sh VANTRIX SYNTH REPORT SCENARIO [report options...]
# With the option --no-console the run's console.txt is removed before reporting; with
# --no-recording the recording; --moved-recording moves it away and names it with --recording;
# --job-recording makes the dialog name /dev/fd/3 and job.json the recording, as vantrix-job does.
# --failing-recording makes the report's reads of the recording fail half-way, as a failing disk
# would (the preloaded library named by VANTRIX_FAILING_READS): the files are then checked as
# without the recording. --on-cores reads the recording with the record loop on several cores,
# in small chunks, however small it is.
set -euo pipefail
vantrix="$(realpath "$1")" synth="$(realpath "$2")" report="$(realpath "$3")" scenario="$4"
shift 4
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bash "$here/make-run.sh" "$vantrix" "$synth" "$scenario" "$work/run"
options=()
checks=()
environment=()
for option in "$@"; do
  case "$option" in
    --no-console) rm "$work/run/console.txt" ;;
    --no-recording) rm "$work/run/flight.bus"; checks+=(--no-recording) ;;
    --moved-recording) mv "$work/run/flight.bus" "$work/moved.bus"; options+=(--recording "$work/moved.bus") ;;
    --job-recording)
      sed -i '1s|.*|/dev/fd/3|' "$work/run/dialog.txt"
      printf '{"recording": "%s"}\n' "$work/run/flight.bus" > "$work/run/job.json"
      ;;
    --failing-recording)
      [ -f "${VANTRIX_FAILING_READS:-}" ] || { echo "FAIL: no failing-reads library (VANTRIX_FAILING_READS)"; exit 1; }
      size=$(stat -c %s "$work/run/flight.bus")
      environment+=(LD_PRELOAD="$VANTRIX_FAILING_READS"
        VANTRIX_TEST_FAILING_FILE="$work/run/flight.bus" VANTRIX_TEST_FAIL_AT=$((size / 2))
        ASAN_OPTIONS="verify_asan_link_order=0:${ASAN_OPTIONS:-}")  # the sanitizer's runtime is not first then
      checks+=(--no-recording)
      ;;
    --on-cores) environment+=(VANTRIX_THREADS=3 VANTRIX_CHUNK_WORDS=8192) ;;
    *) options+=("$option"); checks+=("$option") ;;
  esac
done
before="$(cd "$work/run" && sha256sum vantrix.coo $(ls vantrix.vel test.vel 2>/dev/null))"
env "${environment[@]}" "$report" "$work/run" -o "$work/out" "${options[@]}"
after="$(cd "$work/run" && sha256sum vantrix.coo $(ls vantrix.vel test.vel 2>/dev/null))"
[ "$before" = "$after" ] || { echo "FAIL: the run's files changed"; exit 1; }
python3 "$here/check_report_files.py" "$work/run" "$work/out" "${checks[@]}"
