#!/usr/bin/env bash
# Every test: sets up, builds and runs the suite, then runs it again built with
# AddressSanitizer and UndefinedBehaviorSanitizer, fuzzes every transition and the frame,
# then the Windows builds under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

bash scripts/build.sh release -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build/release --output-on-failure -j "$(nproc)"

bash scripts/build.sh sanitize -DCMAKE_BUILD_TYPE=Debug -DSEGUE_SANITIZE=ON -DSEGUE_BUILD_BENCH=OFF
ctest --test-dir build/sanitize --output-on-failure -j "$(nproc)"

bash scripts/fuzz.sh

if [ -f scripts/test-windows.sh ]; then
  bash scripts/test-windows.sh
fi
