#!/usr/bin/env bash
# Measures the real program on a private Xvfb (the probe starts its own): start-up, CPU, tick
# rate, memory and closing, under a watchdog that ends the probe when it hangs.
# Usage: bench/measure.sh [BUILD_DIR] [PROBE_ARGS...]   (BUILD_DIR defaults to build-bench)
# BUILD_DIR holds scene/masked-sprite and bench/masked-sprite-probe; PROBE_ARGS go to the probe.
# shellcheck disable=SC2317  # the clean-up function runs from the EXIT trap
set -euo pipefail

build_dir="${1:-build-bench}"
if [ $# -gt 0 ]; then shift; fi
program="$build_dir/scene/masked-sprite"
probe="$build_dir/bench/masked-sprite-probe"
# The probe's own phases take about half a minute, plus any soak; past this it has hung.
probe_limit_seconds=$((120 + ${PROBE_EXTRA_SECONDS:-0}))

for file in "$program" "$probe"; do
  if [ ! -x "$file" ]; then
    echo "error: $file is missing; build $build_dir first" >&2
    exit 2
  fi
done
command -v Xvfb >/dev/null || { echo "error: Xvfb is not installed" >&2; exit 2; }

# timeout leads a process group of its own, which holds the probe, its Xvfb and the program;
# an interrupted script ends the whole group, politely first, then for certain.
probe_pid=""
cleanup() {
  [ -n "$probe_pid" ] || return 0
  kill -TERM -- "-$probe_pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 -- "-$probe_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -- "-$probe_pid" 2>/dev/null || true
  wait "$probe_pid" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

status=0
timeout --kill-after=5 "$probe_limit_seconds" "$probe" "$program" "$@" &
probe_pid=$!
wait "$probe_pid" || status=$?
probe_pid=""
exit "$status"
