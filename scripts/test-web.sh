#!/usr/bin/env bash
# Builds the browser version (TurboJPEG for it first) and tests it in headless Chromium and
# Firefox ESR and in WebKitGTK (on an Xvfb of its own), installing what that needs; the last line
# says how many tests passed and failed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh web
scripts/build-deps.sh web
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --workflow --preset web

# puppeteer-core and selenium-webdriver at the versions the lock file pins; they drive Debian's
# Chromium, Firefox and WebKitWebDriver and download no browser. A tree installed from the same
# lock file is kept.
export PUPPETEER_SKIP_DOWNLOAD=1 PUPPETEER_SKIP_CHROME_DOWNLOAD=1 PUPPETEER_SKIP_CHROME_HEADLESS_SHELL_DOWNLOAD=1
(
  cd tests/web
  if ! cmp -s package-lock.json node_modules/.installed-from-lock; then
    npm ci --no-audit --no-fund --loglevel=error
    cp package-lock.json node_modules/.installed-from-lock
  fi
)
# --build-only: everything but the tests (scripts/test-debian.sh --prepare --build).
[ "${1:-}" != --build-only ] || exit 0
node tests/web/web-tests.js build-web
