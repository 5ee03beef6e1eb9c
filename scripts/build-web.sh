#!/usr/bin/env bash
# Builds libsegue as WebAssembly with Emscripten, plain (build/wasm) and with 128-bit SIMD
# (build/wasm-simd), puts both modules into web/dist and their licence into web/LICENSE,
# and packs the npm package into build/web/segue-transitions-VERSION.tgz. Needs emscripten
# and npm (scripts/test-web.sh installs them). The declarations that name the library's
# effects and statuses (web/dist/library.d.ts) are written from the plain module.
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's Emscripten runs its optimiser under the system's node, whose modules live here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${SEGUE_JOBS:-2}

wasm_build() {
  local name=$1
  shift
  emcmake cmake -S . -B "build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEGUE_VECTOR_FORMS=OFF \
    -DSEGUE_BUILD_TOOLS=OFF -DSEGUE_BUILD_TESTS=OFF -DSEGUE_BUILD_BENCH=OFF "$@" >/dev/null
  cmake --build "build/$name" -j "$jobs" --target segue_wasm
}
wasm_build wasm
wasm_build wasm-simd -DSEGUE_WASM_SIMD=ON

mkdir -p web/dist build/web
cp build/wasm/web/segue.mjs build/wasm/web/segue.wasm build/wasm-simd/web/segue-simd.mjs \
  build/wasm-simd/web/segue-simd.wasm web/dist/
# The declarations taken from the library (the effects' names, the statuses):
# web/dist/library.d.ts.
node web/write-types.mjs
# The package's licence: LICENSE and the notice of the sine code compiled into both
# modules, as the configure writes it (cmake/SeguePackaging.cmake).
cp build/wasm/LICENSE web/LICENSE
(cd web && npm pack --silent --pack-destination ../build/web >/dev/null)
ls build/web/segue-transitions-*.tgz
