#!/usr/bin/env bash
# Frames per second of every effect at 1280x720 and 1920x1080: the native library's plain
# forms beside the WebAssembly module, plain and with SIMD128, in node. Builds what it
# needs (scripts/build-web.sh, a native build with the plain forms alone).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-web.sh >/dev/null
bash scripts/build.sh web-native -DCMAKE_BUILD_TYPE=Release -DSEGUE_VECTOR_FORMS=OFF \
  -DSEGUE_BUILD_TOOLS=OFF -DSEGUE_BUILD_TESTS=OFF -DSEGUE_BUILD_BENCH=OFF >/dev/null
gcc -std=c99 -D_POSIX_C_SOURCE=200809L -O2 -ffp-contract=off -Wall -Wextra -DSEGUE_STATIC -Iinclude \
  web/bench/native_bench.c build/web-native/library/libsegue.a -lstdc++ -lm -o build/web/native_bench
NATIVE_BENCH=build/web/native_bench WASM_PLAIN=build/wasm/web WASM_SIMD=build/wasm-simd/web node web/bench/bench.mjs
