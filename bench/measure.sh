#!/usr/bin/env bash
# Measures the real program on a private Xvfb: start-up, CPU, tick rate, memory and closing.
# Usage: bench/measure.sh [BUILD_DIR] [PROBE_ARGS...]   (BUILD_DIR defaults to build-bench)
# BUILD_DIR holds scene/masked-sprite and bench/masked-sprite-probe; PROBE_ARGS go to the probe.
# shellcheck disable=SC2317  # the clean-up functions run from the EXIT trap
set -euo pipefail

build_dir="${1:-build-bench}"
if [ $# -gt 0 ]; then shift; fi
program="$build_dir/scene/masked-sprite"
probe="$build_dir/bench/masked-sprite-probe"
# The probe's own phases take about half a minute, plus any soak; past this it has hung.
probe_limit_seconds=$((120 + ${PROBE_EXTRA_SECONDS:-0}))
xvfb_ready_seconds=10

for file in "$program" "$probe"; do
  if [ ! -x "$file" ]; then
    echo "error: $file is missing; build $build_dir first" >&2
    exit 2
  fi
done
command -v Xvfb >/dev/null || { echo "error: Xvfb is not installed" >&2; exit 2; }

work_dir="$(mktemp -d)"
xvfb_pid=""
probe_pid=""
# Ends a process the script started: politely first, then for certain after a few seconds.
stop_process() {
  local pid="$1" signal="$2"
  kill "-$signal" -- "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 -- "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -- "$pid" 2>/dev/null || true
  wait "${pid#-}" 2>/dev/null || true
}
cleanup() {
  # The probe leads its own process group (timeout makes it so), which holds the program too.
  if [ -n "$probe_pid" ]; then stop_process "-$probe_pid" TERM; fi
  if [ -n "$xvfb_pid" ]; then stop_process "$xvfb_pid" TERM; fi
  rm -rf "$work_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb picks a free display itself and writes its number on the -displayfd descriptor once it
# accepts connections; a FIFO opened read-write never blocks the reader's open.
mkfifo "$work_dir/displayfd"
exec {display_fd}<>"$work_dir/displayfd"
Xvfb -displayfd "$display_fd" -screen 0 1024x768x24 -nolisten tcp \
  >"$work_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
if ! read -r -t "$xvfb_ready_seconds" -u "$display_fd" display || [ -z "$display" ]; then
  echo "error: Xvfb did not start within ${xvfb_ready_seconds}s" >&2
  cat "$work_dir/xvfb.log" >&2 || true
  exit 1
fi
exec {display_fd}<&-

status=0
DISPLAY=":$display" timeout --kill-after=5 "$probe_limit_seconds" "$probe" "$program" "$@" &
probe_pid=$!
wait "$probe_pid" || status=$?
probe_pid=""
exit "$status"
