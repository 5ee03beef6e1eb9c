#!/usr/bin/env bash
# Builds the WebAssembly module and serves the page to try the transitions on:
# http://localhost:8000/ by default (PORT=NNNN for another port). Browsers load no modules
# from file://, hence the server. Needs emscripten and npm (scripts/test-web.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-web.sh
port=${PORT:-8000}
echo "serving web/ at http://localhost:$port/ (Ctrl-C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory web
