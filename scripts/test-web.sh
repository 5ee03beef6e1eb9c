#!/usr/bin/env bash
# The web tests: builds the WebAssembly module and the npm package (scripts/build-web.sh),
# installs the package from its tarball into a scratch project, lints web/ with ESLint
# (scripts/lint-web.sh, the tests' locked packages), holds the package's frames to the
# native library's in node, runs random calls through everything it exports (fast-check, a
# fixed seed and a bounded number of runs; a few seconds), type-checks its declarations
# (Debian's TypeScript), then drives the page and the <segue-slideshow> element in headless
# chromium. Installs what it needs
# when missing (emscripten, node and npm, chromium, TypeScript, the native build's tools).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

packages=(g++ cmake ninja-build pkg-config newlib-source emscripten chromium python3 node-typescript)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
install_missing_packages "${packages[@]}"

bash scripts/build-web.sh

# The native library, plain forms, and the program that draws its frames by hash.
bash scripts/build.sh web-native -DCMAKE_BUILD_TYPE=Release -DSEGUE_VECTOR_FORMS=OFF \
  -DSEGUE_BUILD_TOOLS=OFF -DSEGUE_BUILD_TESTS=OFF -DSEGUE_BUILD_BENCH=OFF
gcc -std=c99 -D_POSIX_C_SOURCE=200809L -O2 -ffp-contract=off -Wall -Wextra -DSEGUE_STATIC -Iinclude \
  web/test/native_frames.c build/web-native/library/libsegue.a -lstdc++ -lm -o build/web/native_frames

# A scratch project: the test's own locked dependencies, then the package from its tarball.
project=build/web/test-project
rm -rf "$project"
mkdir -p "$project"
cp web/test/package.json web/test/package-lock.json web/test/*.mjs web/test/*.js web/test/*.html "$project/"
tarball=$(ls build/web/segue-transitions-*.tgz)
(cd "$project" && npm ci --no-audit --no-fund --loglevel=error &&
  npm install --no-save --no-audit --no-fund --loglevel=error "../$(basename "$tarball")")

echo "-- lint"
bash scripts/lint-web.sh "$project"

echo "-- types"
# The declarations as the installed package gives them: the slideshow's with the DOM's
# types, the main ones without.
cp -r web/test/types "$project/types"
(cd "$project" && tsc -p types/tsconfig.dom.json && tsc -p types/tsconfig.node.json)

echo "-- node"
(cd "$project" && NATIVE_FRAMES=$PWD/../native_frames node --test node.test.mjs)

echo "-- random calls in node"
(cd "$project" && NATIVE_FRAMES=$PWD/../native_frames PROPERTY_SEED=20270104 PROPERTY_RUNS=1000 \
  node --test properties.test.mjs)

echo "-- browser"
rm -rf build/web/screenshots
(cd "$project" && NATIVE_FRAMES=$PWD/../native_frames WEB_ROOT=$PWD/../../../web SCREENSHOTS=$PWD/../screenshots \
  CHROMIUM=/usr/bin/chromium node --test browser.test.mjs)

echo "-- <segue-slideshow> in the browser"
(cd "$project" && NATIVE_FRAMES=$PWD/../native_frames WEB_ROOT=$PWD/../../../web CHROMIUM=/usr/bin/chromium \
  node --test slideshow.test.mjs)
ls build/web/screenshots
