#!/usr/bin/env bash
# The suite built for 32-bit x86 Linux (SSE2 arithmetic and the plain forms only, as the
# 32-bit DLLs compute) and run under user-mode emulation, whether or not this machine's
# kernel runs 32-bit code. Installs what it needs when missing: the i386 architecture,
# g++-multilib, qemu-user-static and the i386 C and C++ libraries.
# Environment: SEGUE_JOBS (parallel build jobs, default every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/i386-emulation.sh

install_missing_packages g++-multilib qemu-user-static libc6:i386 libstdc++6:i386

dir=build/linux32
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-i686-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DSEGUE_BUILD_TOOLS=OFF -DSEGUE_BUILD_BENCH=OFF -DSEGUE_VECTOR_FORMS=OFF >/dev/null
cmake --build "$dir" -j "${SEGUE_JOBS:-$(nproc)}"
# The plug-in tests play short transitions against real time; on a busy machine the
# emulator can be slow enough to let one end before its first frame, so a failed test is
# run again, up to three times in all.
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --repeat until-pass:3
