#!/usr/bin/env bash
# Serves the browser build's site on 127.0.0.1 for a look in a browser; browsers do not load
# the program's WebAssembly from a file:// page.
# Usage: scripts/serve-web.sh [PORT] [SITE_DIR]   (defaults: 8080, build-web/site; port 0 takes a
# free one, and the first line printed names it)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-8080}
site=${2:-$root/build-web/site}
if [ ! -f "$site/index.html" ]; then
  echo "error: no site in $site; build it with scripts/build-deps.sh web && cmake --workflow --preset web" >&2
  exit 1
fi
echo "Open http://127.0.0.1:$port/ (Ctrl+C stops the server)"
# Debian's python3, with gzip for the page, the loader and the module (a third of their size).
exec /usr/bin/python3 "$root/scripts/serve-web.py" "$port" "$site"
