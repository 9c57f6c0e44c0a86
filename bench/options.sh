# The options the whole-run, report and comparison benchmarks share, sourced by each of them:
# --rounds N, --keep, --scratch DIR and --help. A script with options of its own defines
# benchOption before sourcing this file: it is called with the remaining arguments, handles the
# first if it is one of its own and returns how many arguments it took (0: not its own).
# Sets rounds, keep, scratchParent, root (the source tree) and release (the optimised build).

rounds=5
keep=0
scratchParent=${TMPDIR:-/tmp}
declare -F benchOption >/dev/null || benchOption() { return 0; }
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --scratch) scratchParent=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *)
      taken=0
      benchOption "$@" || taken=$?
      if [ "$taken" = 0 ]; then echo "unknown option: $1" >&2; exit 2; fi
      shift "$taken"
      ;;
  esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
release=$root/build/bench-release
