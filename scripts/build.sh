#!/usr/bin/env bash
# Configures and builds one flavour of Segue into build/NAME.
# Usage: scripts/build.sh NAME [CMAKE-OPTION...]
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1
shift
cmake -S . -B "build/$name" -G Ninja "$@" >/dev/null
cmake --build "build/$name" -j "$(nproc)"
