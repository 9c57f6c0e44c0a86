#!/usr/bin/env bash
# The Debian package, as a user meets it: built with cpack, installed with dpkg, the example flight
# decoded, reported and compared by the installed programs, then removed, leaving nothing behind.
# Needs root and a machine without a vantrix package; .ci/run starts it after every other test, so
# that no test of the build tree can meet the installed programs on PATH.
#   tests/install/package-test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
fail() { echo "package-test: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "needs root (dpkg -i)"
! dpkg -s vantrix >/dev/null 2>&1 || fail "a vantrix package is installed already; not touching it"

version="$(cat "$build/version/VERSION")"
deb_version="${version//-/+}"
work="$(mktemp -d)"
installed=""
cleanup() {
  [ -z "$installed" ] || dpkg -r vantrix >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "-- cpack -G DEB"
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb="$work/package/vantrix_${deb_version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work/package"; fail "no $(basename "$deb")"; }
echo "   $(basename "$deb"), $(stat -c %s "$deb") bytes"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "   Depends: $depends"
for wanted in libc6 libstdc++6 python3 parallel; do
  [[ ", $depends," == *", $wanted"[\ ,]* ]] || fail "Depends lacks $wanted"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$deb_version" ] || fail "package version is not $deb_version"
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
for program in vantrix vantrix-synth vantrix-report vantrix-compare vantrix-job vantrix-campaign vantrix-campaign-index; do
  for path in "/usr/bin/$program" "/usr/share/man/man1/$program.1" "/usr/share/bash-completion/completions/$program"; do
    grep -qx "$path" "$work/contents" || fail "the package lacks $path"
  done
done

echo "-- dpkg -i"
installed=yes
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }

echo "-- the example flight through the installed programs"
run_dir="$work/example"
mkdir -p "$run_dir/flights"
(
  cd "$run_dir"
  export PATH=/usr/bin:/bin HOME="$run_dir" LC_ALL=C
  for program in vantrix vantrix-synth vantrix-report vantrix-compare vantrix-job vantrix-campaign vantrix-campaign-index; do
    [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
    [ "$("$program" --version)" = "$program $version" ] || fail "$program --version: $("$program" --version)"
  done
  vantrix-synth --duration 240 --seed 1 -o flight.bus 2>/dev/null
  vantrix < /usr/share/doc/vantrix/examples/example.dialog > console.txt
  vantrix-report . 2>report.log
  for file in vantrix.coo vantrix.vel test.vel report.html track.kml summary.json; do
    [ -s "$file" ] || fail "the example run left no $file"
  done
  # The same bytes as the build tree's program on the same recording.
  mkdir reference && cp flight.bus reference/
  (cd reference && "$build/src/vantrix" < "$source_dir/examples/example.dialog" > console.txt)
  for file in vantrix.coo vantrix.vel test.vel console.txt; do
    cmp -s "$file" "reference/$file" || fail "$file differs from the build tree's run"
  done
  cp flight.bus flights/f1.bin
  vantrix-campaign flights campaign -j 2 --report >campaign.log 2>&1 || { cat campaign.log; fail "campaign failed"; }
  vantrix-compare . campaign/runs/f1 >compare.txt || true
  grep -q "vantrix.coo: identical" compare.txt || { cat compare.txt; fail "the campaign's run differs"; }
  man -w vantrix-campaign | grep -qx /usr/share/man/man1/vantrix-campaign.1 || fail "man does not find vantrix-campaign(1)"
  # bash-completion loads the completion by the command's name.
  loaded="$(bash --norc -c 'source /usr/share/bash-completion/bash_completion; __load_completion vantrix-job; complete -p vantrix-job')"
  [[ "$loaded" == *"-F _vantrix_complete"* ]] || fail "bash-completion does not load the completion: $loaded"
)
echo "   decoded, reported, run as a campaign and compared"

echo "-- dpkg -r"
dpkg -r vantrix >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r failed"; }
installed=""
left=""
while IFS= read -r path; do
  [ "$path" = / ] && continue
  if [ -e "$path" ] && { [ ! -d "$path" ] || [ -z "$(dpkg -S "$path" 2>/dev/null)" ]; }; then
    left+=" $path"
  fi
done <"$work/contents"
[ -z "$left" ] || fail "left behind:$left"
! dpkg -s vantrix >/dev/null 2>&1 || fail "dpkg still knows the package: $(dpkg -s vantrix | grep Status)"
echo "   removed; nothing of it is left"
