#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Usage: tools/install-deps.sh [build|test|bench|all]
set -euo pipefail

build_pkgs=(g++ cmake make pkg-config libncurses-dev nlohmann-json3-dev)
test_pkgs=(googletest libgtest-dev libgmock-dev tmux strace procps pasmo z80asm sdcc binutils-z80 man-db clang libclang-rt-14-dev python3 nodejs valgrind lcov)
bench_pkgs=(libbenchmark-dev libz80ex-dev)

want=("${build_pkgs[@]}")
mode=${1:-build}
case "$mode" in
  build) ;;
  test) want+=("${test_pkgs[@]}") ;;
  bench) want+=("${bench_pkgs[@]}") ;;
  all) want+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
  *) echo "usage: $0 [build|test|bench|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js from another source than Debian brings its own npm; Debian's npm
# package is wanted only where no npm command is there.
if [[ $mode == test || $mode == all ]] && ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

# The editor protocol's tests drive the binary with the protocol's own test
# client, installed from the committed lock file beside them.
install_node_packages() {
  [[ $mode == test || $mode == all ]] || return 0
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/tests/dap"
  if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
     [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "installing the node packages of tests/dap (npm ci)"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  install_node_packages
  exit 0
fi

if ! command -v apt-get >/dev/null 2>&1; then
  echo "missing packages (install them by hand): ${missing[*]}" >&2
  exit 1
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo=(sudo -n)
  else
    echo "missing packages (run as root or install them): ${missing[*]}" >&2
    exit 1
  fi
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_node_packages
