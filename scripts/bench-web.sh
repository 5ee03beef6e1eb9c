#!/usr/bin/env bash
# Frames per second of every effect at 1280x720 and 1920x1080: the native library's plain
# forms beside the WebAssembly module, plain and with SIMD128, in node. Builds what it
# needs (scripts/build-web.sh, a native build with the plain forms alone). Then
# <segue-slideshow> in headless chromium: every effect over 2 s of requestAnimationFrame at
# 1280x720, the frames it drew and what a frame cost (web/bench/slideshow.mjs, run from a
# scratch project with the web tests' locked puppeteer-core).
#     bash scripts/bench-web.sh             # both
#     bash scripts/bench-web.sh slideshow   # the element alone
# Each table goes into its block of docs/benchmarks.md, "webassembly" and "web-slideshow"
# (scripts/write-benchmark-figures.py).
set -euo pipefail
cd "$(dirname "$0")/.."
part=${1:-all}
out=build/web/bench-results
mkdir -p "$out"
# The Markdown table of a run's output, into the page's block named.
write_table() { grep '^|' "$1" | python3 scripts/write-benchmark-figures.py "$2"; }
bash scripts/build-web.sh >/dev/null
if [ "$part" != slideshow ]; then
  bash scripts/build.sh web-native -DCMAKE_BUILD_TYPE=Release -DSEGUE_VECTOR_FORMS=OFF \
    -DSEGUE_BUILD_TOOLS=OFF -DSEGUE_BUILD_TESTS=OFF -DSEGUE_BUILD_BENCH=OFF >/dev/null
  gcc -std=c99 -D_POSIX_C_SOURCE=200809L -O2 -ffp-contract=off -Wall -Wextra -DSEGUE_STATIC -Iinclude \
    web/bench/native_bench.c build/web-native/library/libsegue.a -lstdc++ -lm -o build/web/native_bench
  NATIVE_BENCH=build/web/native_bench WASM_PLAIN=build/wasm/web WASM_SIMD=build/wasm-simd/web node web/bench/bench.mjs |
    tee "$out/webassembly.txt"
  write_table "$out/webassembly.txt" webassembly
fi

project=build/web/bench-project
rm -rf "$project"
mkdir -p "$project/bench" "$project/test"
cp web/test/package.json web/test/package-lock.json "$project/"
(cd "$project" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
cp web/bench/slideshow.mjs web/bench/slideshow.html "$project/bench/"
cp web/test/png.mjs web/test/chromium.mjs "$project/test/"
(cd "$project" && WEB_ROOT=$PWD/../../../web CHROMIUM=/usr/bin/chromium node bench/slideshow.mjs) |
  tee "$out/web-slideshow.txt"
write_table "$out/web-slideshow.txt" web-slideshow
