#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer,
# libFuzzer) and runs each one from its seed corpus in fuzz/corpus/.
#   FUZZ_SECONDS    seconds per target (default 60)
#   FUZZ_BUILD_DIR  build folder (default build/fuzz)
# New inputs go to a scratch folder that is thrown away: the seed corpus in the
# repository only changes by hand. A failing input is kept in the build folder.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD_DIR:-build/fuzz}
targets=(flip ripple clock split frame alone list pictures)

cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEGUE_BUILD_FUZZ=ON -DSEGUE_BUILD_TOOLS=OFF \
  -DSEGUE_BUILD_TESTS=OFF -DSEGUE_BUILD_BENCH=OFF >/dev/null || exit 1
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null || exit 1

passed=0
failed=0
for target in "${targets[@]}"; do
  scratch=$(mktemp -d)
  log="$build/fuzz_$target.log"
  if "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
       -artifact_prefix="$build/fuzz_$target-" "$scratch" "fuzz/corpus/$target" >"$log" 2>&1; then
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$target: ${executions:-?} executions in ${seconds} s, clean"
    passed=$((passed + 1))
  else
    echo "fuzz_$target: FAILED (log: $log)"
    grep -E '^(fuzz:|SUMMARY|.*runtime error)' "$log" | head -n 5
    failed=$((failed + 1))
  fi
  rm -rf "$scratch"
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
