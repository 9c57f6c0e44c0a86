#!/usr/bin/env bash
# Installs what building and testing VANTRIX needs and the machine lacks, from Debian's packages
# (and the browser-test driver from the npm lock file). Does nothing when all is there.
#   tools/setup.sh build   what building the programs needs (the run command)
#   tools/setup.sh test    that, plus what the tests start: sanitizer runtimes, a browser,
#                          GNU parallel, Snakemake, an ssh daemon, and the Slurm cluster the
#                          campaign tests stand up (munge, MariaDB, slurmdbd) (the test command)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-test}"

build_packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev help2man nettle-dev pkg-config)
test_packages=(clang libclang-rt-14-dev clang-format clang-tidy libxml2-utils python3 chromium parallel
  snakemake openssh-server util-linux gzip dpkg-dev file bash-completion man-db iproute2 munge
  mariadb-server mariadb-client slurm-wlm slurmdbd)

case "$what" in
  build) wanted=("${build_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: tools/setup.sh [build|test]" >&2; exit 2 ;;
esac
command -v npm >/dev/null 2>&1 || { [ "$what" = test ] && wanted+=(nodejs npm); }

missing=()
for pkg in "${wanted[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "== setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

# The browser tests drive Debian's Chromium through playwright-core, pinned by the lock file.
if [ "$what" = test ] && [ -f "$root/tests/browser/package-lock.json" ] &&
   [ ! -d "$root/tests/browser/node_modules" ]; then
  echo "== setup: installing the browser-test driver (npm ci in tests/browser)"
  (cd "$root/tests/browser" && npm ci --no-audit --no-fund)
fi
