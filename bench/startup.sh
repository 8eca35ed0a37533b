#!/usr/bin/env bash
# Compares the program's start with a bare SDL window's on a private Xvfb (the comparison
# starts its own), in interleaved pairs, under a watchdog that ends it when it hangs.
# Usage: bench/startup.sh [BUILD_DIR] [--pairs N]   (BUILD_DIR defaults to build-bench)
set -euo pipefail

build_dir="${1:-build-bench}"
if [ $# -gt 0 ]; then shift; fi
program="$build_dir/scene/masked-sprite"
bare="$build_dir/bench/masked-sprite-bare-window"
comparison="$build_dir/bench/masked-sprite-startup"
# Forty pairs take about half a minute; past this the comparison has hung.
limit_seconds=300

for file in "$program" "$bare" "$comparison"; do
  if [ ! -x "$file" ]; then
    echo "error: $file is missing; build $build_dir first" >&2
    exit 2
  fi
done
command -v Xvfb >/dev/null || { echo "error: Xvfb is not installed" >&2; exit 2; }

# timeout ends the comparison's whole process group (its Xvfb and the windows it started).
exec timeout --kill-after=5 "$limit_seconds" "$comparison" "$program" "$bare" "$@"
