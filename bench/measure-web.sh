#!/usr/bin/env bash
# Measures the browser build in headless Chromium: the page's main-thread time against a reference
# page, idle and with keys held, the ticks per second, and the first frame on Fast 4G and Fast 3G.
# Usage: bench/measure-web.sh [BUILD_DIR [RUNS [--plain-server]]]   (defaults: build-web, 10; scripts/test-web.sh
# builds it and installs puppeteer-core under tests/web/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-web}
if [ ! -d "$root/tests/web/node_modules/puppeteer-core" ]; then
  echo "error: puppeteer-core is not installed: (cd tests/web && npm ci)" >&2
  exit 1
fi
exec node "$root/bench/web-probe.js" "$build" "${2:-10}" "${@:3}"
