#!/usr/bin/env bash
# ESLint over web/ (the npm package's JavaScript, its tests and its benchmarks), with
# web/eslint.config.mjs and the packages that web/test/package-lock.json pins. Any error or
# warning fails it. scripts/test-web.sh runs it in its scratch project; on its own it makes
# one of its own.
#     bash scripts/lint-web.sh [PROJECT]   # PROJECT: a folder where those packages are installed
set -euo pipefail
cd "$(dirname "$0")/.."
project=${1:-build/web/lint-project}
if [ $# -eq 0 ]; then
  rm -rf "$project"
  mkdir -p "$project"
  cp web/test/package.json web/test/package-lock.json "$project/"
  (cd "$project" && npm ci --no-audit --no-fund --loglevel=error)
fi
project=$(cd "$project" && pwd)
# The configuration beside the packages its imports name; the files it names are web/'s,
# the folder ESLint runs in.
cp web/eslint.config.mjs "$project/eslint.config.mjs"
(cd web && "$project/node_modules/.bin/eslint" --max-warnings 0 --config "$project/eslint.config.mjs" .)
