#!/usr/bin/env bash
# The suite built for 64-bit ARM Linux with Debian's cross compiler and run under
# user-mode emulation: the unit, reference, library and pinned-frame tests, and the
# plug-ins' exports. Installs what it needs when missing: g++-aarch64-linux-gnu and
# qemu-user-static.
# Environment: SEGUE_JOBS (parallel build jobs, default every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

install_missing_packages g++-aarch64-linux-gnu qemu-user-static

dir=build/arm64
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DSEGUE_BUILD_TOOLS=OFF -DSEGUE_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${SEGUE_JOBS:-$(nproc)}"
# The plug-in tests play short transitions against real time, which the emulator on a
# busy machine can outrun: a failed test is run again, up to three times in all.
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --repeat until-pass:3
