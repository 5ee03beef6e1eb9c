#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer,
# libFuzzer), replays every input that once stopped one (fuzz/regressions/TARGET/, through
# ctest), then runs the targets side by side, each from its seed corpus in fuzz/corpus/
# (and fuzz/TARGET.dict where there is one), and ends with a table of each one's
# executions and coverage.
#   FUZZ_SECONDS    seconds per target (default: what fits the targets into about 6
#                   minutes on the processors there are, at least 30)
#   FUZZ_JOBS       targets run at once, and build jobs (default: the processors, nproc)
#   FUZZ_BUILD_DIR  build folder (default build/fuzz)
#   FUZZ_MERGE=1    minimise what a clean run found into its seed corpus (-merge=1): only
#                   the inputs that add coverage are kept; commit them by hand
# Otherwise new inputs go to a scratch folder that is thrown away. An input that stops a
# target is kept as fuzz/regressions/TARGET/, which ctest replays from then on: commit it
# with the fix.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${FUZZ_JOBS:-$(nproc)}
build=${FUZZ_BUILD_DIR:-build/fuzz}

cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEGUE_BUILD_FUZZ=ON -DSEGUE_BUILD_TOOLS=OFF \
  -DSEGUE_BUILD_TESTS=OFF -DSEGUE_BUILD_BENCH=OFF >/dev/null || exit 1
# The targets the build made: the frame, each transition's, the frame on its own, and
# libsegue's own doors (its timing curves, its parameters and its frei0r plug-ins) and the
# tool's readers of list lines and pictures.
mapfile -t targets <"$build/fuzz/fuzz_targets.txt"
# The targets run in turns of $jobs; by default each turn takes its share of about the
# 6 minutes that six targets took one after another, so the step stays as long as more
# targets come: 13 targets on 2 processors run in 7 turns of 51 s, on 15 in one of 360 s.
turns=$(((${#targets[@]} + jobs - 1) / jobs))
default_seconds=$((360 / turns))
[ "$default_seconds" -ge 30 ] || default_seconds=30
seconds=${FUZZ_SECONDS:-$default_seconds}
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}" >/dev/null || exit 1

ctest --test-dir "$build" -R '^FuzzRegressions\.' --output-on-failure -j "$jobs" >"$build/fuzz_regressions.log" 2>&1
regressions_status=$?
echo "fuzz: fuzz/regressions replayed: $(grep -E 'tests (passed|failed)' "$build/fuzz_regressions.log" || echo none)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One target's run; its log and exit status land in the build folder, anything that
# stops it in $work/artifacts/TARGET/.
run_target() {
  local target=$1 log="$build/fuzz_$1.log" dict=() regressions=() corpus=()
  [ -f "fuzz/$target.dict" ] && dict=("-dict=fuzz/$target.dict")
  # A new target starts from nothing until its seeds are added.
  [ -d "fuzz/corpus/$target" ] && corpus=("fuzz/corpus/$target")
  [ -d "fuzz/regressions/$target" ] && regressions=("fuzz/regressions/$target")
  mkdir -p "$work/new/$target" "$work/artifacts/$target"
  "$build/fuzz/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/$target/" "$work/new/$target" "${corpus[@]}" "${regressions[@]}" \
    >"$log" 2>&1
  echo $? >"$build/fuzz_$target.status"
}

echo "fuzz: ${#targets[@]} targets, $seconds s each, $jobs at once"
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait

passed=0
failed=0
table=()
for target in "${targets[@]}"; do
  log="$build/fuzz_$target.log"
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  # The last status line's coverage: code edges (cov) and features (ft).
  coverage=$(grep -E '^#[0-9]+.* cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 |
    sed -E 's/.* cov: ([0-9]+) ft: ([0-9]+).*/\1 \2/')
  read -r cov ft <<<"${coverage:-? ?}"
  if [ "$(cat "$build/fuzz_$target.status")" -eq 0 ]; then
    result=clean
    passed=$((passed + 1))
    if [ "${FUZZ_MERGE:-0}" = 1 ]; then
      mkdir -p "fuzz/corpus/$target"
      before=$(find "fuzz/corpus/$target" -type f | wc -l)
      "$build/fuzz/fuzz_$target" -merge=1 "fuzz/corpus/$target" "$work/new/$target" >>"$log" 2>&1
      result+=", corpus +$(($(find "fuzz/corpus/$target" -type f | wc -l) - before))"
    fi
  else
    result="FAILED (log: $log)"
    failed=$((failed + 1))
    grep -E '^(fuzz:|SUMMARY|.*runtime error)' "$log" | head -n 5
    mkdir -p "fuzz/regressions/$target"
    for artifact in "$work/artifacts/$target"/*; do
      [ -f "$artifact" ] || continue
      cp "$artifact" "fuzz/regressions/$target/"
      echo "fuzz_$target: reproducer kept as fuzz/regressions/$target/$(basename "$artifact")"
    done
  fi
  table+=("$(printf '%-8s %14s %6s %7s  %s' "$target" "${executions:-?}" "$cov" "$ft" "$result")")
done

printf '%-8s %14s %6s %7s  %s\n' target executions cov ft result
printf '%s\n' "${table[@]}"
[ "$regressions_status" -eq 0 ] || { echo "fuzz: a reproducer in fuzz/regressions stops its target again"; failed=$((failed + 1)); }
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
