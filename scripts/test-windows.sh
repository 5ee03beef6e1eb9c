#!/usr/bin/env bash
# The Windows builds and their tests: installs mingw-w64, wine64 and zip when missing,
# builds the plug-in DLLs for 32- and 64-bit Windows, checks their export and import
# tables, then runs the host test (the 64-bit DLLs against wine's DirectDraw) and the
# unit tests under wine64, in a fresh wine prefix that is removed at exit. No display
# is needed.
# Environment: SEGUE_WINDOWS_BUILD_ROOT (where build-win32/ and build-win64/ go,
# default the repository), SEGUE_JOBS (parallel build jobs).
# Ends with "windows: N passed, M failed" and exits 1 when anything failed.
set -uo pipefail
source "$(dirname "$0")/windows-common.sh"
cd "$repo_root" || exit 1

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok   $*"; }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }
finish() {
  echo "windows: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

if ! install_windows_deps; then
  fail "installing mingw-w64, wine64 and zip"
  finish
fi

# The plug-ins whose sources exist; the others are reported and left out.
plugins=()
for name in "${plugin_names[@]}"; do
  if plugin_written "$name"; then plugins+=("$name"); else echo "skip $name: no sources yet"; fi
done

for architecture in "${windows_architectures[@]}"; do
  mkdir -p "$(build_dir_of "$architecture")"
  log=$(build_dir_of "$architecture")/build.log
  if build_windows "$architecture" >"$log" 2>&1; then
    pass "build $architecture"
  else
    tail -n 30 "$log"
    fail "build $architecture (log: $log)"
  fi
done

for architecture in "${windows_architectures[@]}"; do
  for name in "${plugins[@]}"; do
    dll=$(plugin_dll "$architecture" "$name")
    if [ ! -f "$dll" ]; then
      fail "tables $dll: not built"
    elif report=$(bash scripts/check-dll-tables.sh "$dll"); then
      passed=$((passed + 1))
      echo "$report"
    else
      failed=$((failed + 1))
      echo "$report"
    fi
  done
done

# libsegue's DLL: the header's functions, and Windows' own DLLs alone.
for architecture in "${windows_architectures[@]}"; do
  dll=$(build_dir_of "$architecture")/library/segue.dll
  if [ ! -f "$dll" ]; then
    fail "tables $dll: not built"
  elif report=$(bash scripts/check-library-dll.sh "$dll"); then
    pass "${report#ok   }"
  else
    fail "${report#FAIL }"
  fi
done

wine_program=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || command -v wine)
wine_server=$(command -v wineserver || { [ -x /usr/lib/wine/wineserver64 ] && echo /usr/lib/wine/wineserver64; })
if [ -z "$wine_program" ]; then
  fail "wine64 not found"
  finish
fi

WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  [ -n "$wine_server" ] && "$wine_server" -k 2>/dev/null
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# A Windows path for a file of this machine: wine maps the root to drive Z:.
windows_path() { echo "Z:${1//\//\\}"; }

# Runs a Windows program under wine, its output in LOG; prints the lines worth seeing.
run_under_wine() {
  local log=$1 show=$2
  shift 2
  timeout 1800 "$wine_program" "$@" >"$log" 2>&1
  local status=$?
  grep -E "$show" "$log"
  return $status
}

win64=$(build_dir_of win64)
host_test=$win64/tests/windows/segue_windows_host_test.exe
host_test_args=()
for name in "${plugins[@]}"; do
  dll=$(plugin_dll win64 "$name")
  [ -f "$dll" ] && host_test_args+=("$(windows_path "$dll")")
done
if [ ! -f "$host_test" ] || [ ${#host_test_args[@]} -eq 0 ]; then
  fail "host test: not built"
elif run_under_wine "$win64/host-test.log" '^FAIL|^host test:' "$host_test" "${host_test_args[@]}"; then
  pass "host test under wine64 (${plugins[*]}; log: $win64/host-test.log)"
else
  fail "host test under wine64 (log: $win64/host-test.log)"
fi

unit_tests=$win64/tests/segue_unit_tests.exe
if [ ! -f "$unit_tests" ]; then
  fail "unit tests: not built"
elif run_under_wine "$win64/unit-tests.log" '^\[  (PASSED|FAILED) |^\[==========\]|FAILED' \
       "$unit_tests" --gtest_brief=1; then
  pass "unit tests under wine64 (log: $win64/unit-tests.log)"
else
  fail "unit tests under wine64 (log: $win64/unit-tests.log)"
fi

finish
