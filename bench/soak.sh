#!/usr/bin/env bash
# Holds the arrow keys on the real program for a long time and watches its memory stay flat.
# Usage: bench/soak.sh [BUILD_DIR] [SECONDS]   (defaults: build-bench, 600 s)
set -euo pipefail

build_dir="${1:-build-bench}"
seconds="${2:-600}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [BUILD_DIR] [SECONDS]" >&2
  exit 2
fi
# measure.sh's watchdog allows for the soak on top of the probe's usual phases.
PROBE_EXTRA_SECONDS="$seconds" exec "$(dirname "$0")/measure.sh" "$build_dir" --soak "$seconds"
