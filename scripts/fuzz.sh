#!/usr/bin/env bash
# Runs the picture fuzzer for a fixed time, seeded with the program's own pictures and every
# kept regression input. Usage: scripts/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-60}
fuzzer=$build/tests/fuzz/picture-fuzzer
if [ ! -x "$fuzzer" ]; then
  echo "error: $fuzzer is missing; build it first: cmake --workflow --preset fuzz" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/seeds"
cp assets/floor.jpg assets/sprite.bmp assets/mask.bmp "$work/seeds/"
# The seeds: each BMP header size, rows top-down and bottom-up, odd widths, and the JPEG codings
# (baseline, restart markers, grayscale; progressive and arithmetic, which the decoder refuses).
cp tests/fuzz/seeds/* "$work/seeds/"
if [ -d tests/fuzz/regressions ]; then cp tests/fuzz/regressions/* "$work/seeds/" 2>/dev/null || true; fi
# Reports name functions and lines only with LLVM's symbolizer: the default LLVM's (the llvm
# package links it into /usr/bin), else any LLVM's own.
for symbolizer in /usr/bin/llvm-symbolizer /usr/lib/llvm-*/bin/llvm-symbolizer; do
  if [ -x "$symbolizer" ]; then export ASAN_SYMBOLIZER_PATH="$symbolizer"; break; fi
done
echo "Fuzzing the picture decoders for $seconds s"
# Any crash, leak or sanitizer report ends the run with a non-zero status and leaves the input
# in the artifact prefix (the build directory unless FUZZ_ARTIFACTS names another); keep such
# an input in tests/fuzz/regressions once it is fixed.
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="${FUZZ_ARTIFACTS:-$(realpath "$build")/}" "$work/corpus" "$work/seeds"
