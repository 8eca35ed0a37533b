#!/usr/bin/env bash
# Measures the Windows build under Wine with the live probe: first frame, CPU, ticks per second
# with a key held, memory and closing, in a fresh Wine prefix, twice (the first start right after
# the prefix was made, then a second one).
# Usage: bench/wine-probe.sh [BENCH_BUILD_DIR] [EXE]
#   BENCH_BUILD_DIR (default build-bench, from cmake --workflow --preset bench) holds the probe;
#   EXE defaults to build-windows/scene/masked-sprite.exe (cmake --workflow --preset windows).
set -euo pipefail

build_dir="${1:-build-bench}"
exe="$(realpath -m "${2:-build-windows/scene/masked-sprite.exe}")"
probe="$build_dir/bench/masked-sprite-probe"
for file in "$probe" "$exe"; do
  if [ ! -f "$file" ]; then
    echo "error: $file is missing; build it first (see the usage at the top of $0)" >&2
    exit 2
  fi
done
for tool in wine wineboot wineserver Xvfb; do
  command -v "$tool" >/dev/null || { echo "error: $tool is missing: scripts/install-deps.sh windows" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/masked-sprite-wine-probe.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "Making a fresh Wine prefix in $WINEPREFIX"
wineboot --init >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
wineserver -w

# The probe starts the program it is given with the display it made; this starts it in Wine.
cat >"$work/masked-sprite" <<SCRIPT
#!/bin/sh
exec wine "$exe"
SCRIPT
chmod +x "$work/masked-sprite"

for run in 1 2; do
  echo "Run $run"
  # A watchdog for a hung run; the probe's own phases take about half a minute.
  timeout 180 "$probe" "$work/masked-sprite" || echo "(the probe reported a failure)"
  # Each run has its own X server: the next one needs its own Wine server and desktop too.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
done
