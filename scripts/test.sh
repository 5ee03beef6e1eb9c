#!/usr/bin/env bash
# Every test: sets up, builds and runs the suite, holds segue to media made by others
# (Debian's sample clips and photos), then runs the suite again built with
# AddressSanitizer and UndefinedBehaviorSanitizer, draws frames on several threads under
# ThreadSanitizer, fuzzes every transition, the frame and libsegue's own doors side by
# side, runs the suite built for 32-bit x86 Linux and for 64-bit ARM Linux under
# emulation, the Windows builds under wine64 and
# wine32, then the WebAssembly build, its npm package and its page in node and a headless
# browser, the Python package from a wheel in a fresh venv, and the plug-ins in Kdenlive itself,
# driven headless. Says how long each step took.
set -euo pipefail
cd "$(dirname "$0")/.."

timings=()
# Runs one step and notes how long it took, failed or not. A step that exits 77 could not
# run here (what it needs cannot be fetched): it is noted as skipped, and the rest go on.
step() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  timings+=("$(printf '%-10s %5d s' "$name" $((SECONDS - start)))")
  if [ "$status" -eq 77 ]; then
    timings[-1]+=" (skipped)"
    return 0
  fi
  [ "$status" -eq 0 ] || timings[-1]+=" (failed)"
  return "$status"
}
report_timings() { [ ${#timings[@]} -gt 0 ] && printf '%s\n' "time:" "${timings[@]}"; }
trap report_timings EXIT

# Each step chains its commands with &&: inside step's || no command stops the script.
release() {
  bash scripts/build.sh release -DCMAKE_BUILD_TYPE=Release &&
    ctest --test-dir build/release --output-on-failure -j "$(nproc)"
}
sanitize() {
  bash scripts/build.sh sanitize -DCMAKE_BUILD_TYPE=Debug -DSEGUE_SANITIZE=ON -DSEGUE_BUILD_BENCH=OFF &&
    ctest --test-dir build/sanitize --output-on-failure -j "$(nproc)"
}
# The frames drawn on several threads under ThreadSanitizer: the library and its threads
# tests alone, built and run.
tsan() {
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEGUE_TSAN=ON -DSEGUE_BUILD_BENCH=OFF \
        -DSEGUE_BUILD_TOOLS=OFF >/dev/null &&
    cmake --build build/tsan -j "$(nproc)" --target segue_threads_tests &&
    TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -R '^Threads' -j "$(nproc)"
}

step install bash scripts/install-deps.sh
step release release
step media bash scripts/test-media.sh
step sanitize sanitize
step tsan tsan
step fuzz bash scripts/fuzz.sh
step linux32 bash scripts/test-linux32.sh
step arm64 bash scripts/test-arm64.sh
step windows bash scripts/test-windows.sh
step web bash scripts/test-web.sh
step python bash scripts/test-python.sh
step kdenlive bash scripts/test-kdenlive.sh
