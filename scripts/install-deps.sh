#!/usr/bin/env bash
# Installs the Debian packages a build needs, when they are missing, and says which.
# Usage: scripts/install-deps.sh run|test|bench|fuzz
set -euo pipefail

build=(cmake g++ make pkg-config libsdl2-dev libturbojpeg0-dev)
tests=(libgtest-dev xvfb xdotool x11-utils libx11-dev)
bench=(libbenchmark-dev xvfb xdotool x11-utils libx11-dev libxtst-dev procps)
fuzz=(clang libclang-rt-14-dev llvm-14)

case "${1:-}" in
  run) wanted=("${build[@]}") ;;
  test) wanted=("${build[@]}" "${tests[@]}" "${fuzz[@]}" valgrind) ;;
  bench) wanted=("${build[@]}" "${tests[@]}" "${bench[@]}") ;;
  *) echo "usage: $0 run|test|bench" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing the Debian packages this needs: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "error: installing packages needs root or sudo; install them by hand: ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
