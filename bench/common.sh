# What the whole-run, report and comparison benchmarks share, sourced by each of them: the options
# --rounds N, --keep, --scratch DIR and --help, and the helpers that time and report rounds. A script with options of its own defines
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

say() { printf '%s\n' "$*"; }
note() { printf '  %s\n' "$*"; }

# median and range of the numbers on standard input: "median min max"
stats() { sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.6g %.6g %.6g\n", m, v[1], v[NR] }'; }

# Times commands A and B (shell words) side by side, in alternating order, with the script's own
# `seconds`: prints per-round "tA tB" lines.
sideBySide() {
  local a=$1 b=$2 i ta tb
  for ((i = 1; i <= rounds; i++)); do
    if ((i % 2)); then ta=$(seconds $a); tb=$(seconds $b); else tb=$(seconds $b); ta=$(seconds $a); fi
    echo "$ta $tb"
  done
}

# From per-round "a b" lines: "LABEL: a/b (or b/a) = median (range low - high, N rounds); a: NAME_A
# median ..., b: NAME_B median ..." in the unit given.
reportPairs() {  # LABEL NAME_A NAME_B PAIRS [a/b|b/a] [UNIT]
  local label=$1 nameA=$2 nameB=$3 pairs=$4 how=${5:-a/b} unit=${6:-s}
  local r ta tb rm rl rh
  if [ "$how" = a/b ]; then r=$(awk '{ printf "%.6f\n", $1 / $2 }' <<<"$pairs" | stats)
  else r=$(awk '{ printf "%.6f\n", $2 / $1 }' <<<"$pairs" | stats); fi
  ta=$(awk '{ print $1 }' <<<"$pairs" | stats)
  tb=$(awk '{ print $2 }' <<<"$pairs" | stats)
  read -r rm rl rh <<<"$r"
  say "$label: $how = $rm (range $rl - $rh, $rounds rounds); a: $nameA median $(cut -d' ' -f1 <<<"$ta") $unit, b: $nameB median $(cut -d' ' -f1 <<<"$tb") $unit"
}
