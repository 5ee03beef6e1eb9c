#!/usr/bin/env bash
# The Windows builds and their tests: installs mingw-w64, wine64, wine32 and zip when
# missing, builds the plug-in DLLs and their tests for 32- and 64-bit Windows, checks the
# DLLs' export and import tables and that no aligned vector move addresses the stack,
# then runs the host test (the DLLs against wine's DirectDraw), the unit tests and the
# reference tests under wine64 and under wine32, each in a fresh wine prefix that is
# removed at exit. Where the kernel runs no 32-bit code, wine32 runs under qemu-user
# through a binfmt_misc entry made for the run and removed at exit. No display is needed.
# Environment: SEGUE_WINDOWS_BUILD_ROOT (where build-win32/ and build-win64/ go,
# default the repository), SEGUE_JOBS (parallel build jobs).
# Ends with "windows: N passed, M failed" and exits 1 when anything failed.
set -uo pipefail
source "$(dirname "$0")/windows-common.sh"
source "$(dirname "$0")/i386-emulation.sh"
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

# The stack check must find an aligned vector move on the stack when there is one: a
# DLL of the plug-ins' shape holding one, built without the assembler's unaligned-move
# option, fails it; built with the option, as the plug-ins are, it passes.
for architecture in "${windows_architectures[@]}"; do
  probe_dir=$(build_dir_of "$architecture")/stack-check
  mkdir -p "$probe_dir"
  for option in "" -Wa,-muse-unaligned-vector-move; do
    probe=$probe_dir/probe${option:+-unaligned}.dll
    if ! "$(triple_of "$architecture")-gcc" -O2 $option -shared -static -Wl,--kill-at -o "$probe" \
         tests/windows/aligned_stack_move.c cmake/cgeffect.def; then
      fail "stack check $architecture: the probe DLL does not build"
      continue
    fi
    report=$(bash scripts/check-dll-tables.sh "$probe")
    if [ -z "$option" ] && grep -q 'aligned vector move on the stack' <<<"$report"; then
      pass "stack check $architecture finds an aligned vector move on the stack"
    elif [ -n "$option" ] && [[ "$report" == "ok "* ]]; then
      pass "stack check $architecture passes the same DLL built with -muse-unaligned-vector-move"
    else
      fail "stack check $architecture on ${probe##*/}:"$'\n'"$report"
    fi
  done
done

# A Windows path for a file of this machine: wine maps the root to drive Z:.
windows_path() { echo "Z:${1//\//\\}"; }

# Runs a Windows program under wine, its output in LOG; prints the lines worth seeing.
run_under_wine() {
  local log=$1 show=$2
  shift 2
  timeout 2400 "$wine_program" "$@" >"$log" 2>&1
  local status=$?
  grep -E "$show" "$log"
  return $status
}

# The host test with one architecture's DLLs, then its unit and reference tests.
run_windows_tests() {
  local architecture=$1 wine_name=$2 dir
  dir=$(build_dir_of "$architecture")
  local host_test=$dir/tests/windows/segue_windows_host_test.exe host_test_args=() name dll
  for name in "${plugins[@]}"; do
    dll=$(plugin_dll "$architecture" "$name")
    [ -f "$dll" ] && host_test_args+=("$(windows_path "$dll")")
  done
  if [ ! -f "$host_test" ] || [ ${#host_test_args[@]} -eq 0 ]; then
    fail "host test $architecture: not built"
  elif run_under_wine "$dir/host-test.log" '^FAIL|^host test:' "$host_test" "${host_test_args[@]}"; then
    pass "host test under $wine_name (${plugins[*]}; log: $dir/host-test.log)"
  else
    fail "host test under $wine_name (log: $dir/host-test.log)"
  fi

  local program
  for program in unit reference; do
    local tests=$dir/tests/segue_${program}_tests.exe log=$dir/$program-tests.log
    if [ ! -f "$tests" ]; then
      fail "$program tests $architecture: not built"
    elif run_under_wine "$log" '^\[  (PASSED|FAILED) |^\[==========\]|FAILED' "$tests" --gtest_brief=1; then
      pass "$program tests under $wine_name (log: $log)"
    else
      fail "$program tests under $wine_name (log: $log)"
    fi
  done
}

unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all
prefixes=()
cleanup() {
  stop_i386_emulation
  local prefix
  for prefix in "${prefixes[@]}"; do
    [ -n "$wine_server" ] && WINEPREFIX=$prefix "$wine_server" -k 2>/dev/null
    rm -rf "$prefix"
  done
}
trap cleanup EXIT

# 64-bit: the DLLs and tests under wine64, in a fresh prefix.
step_start=$SECONDS
wine_program=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || command -v wine)
wine_server=$(command -v wineserver || { [ -x /usr/lib/wine/wineserver64 ] && echo /usr/lib/wine/wineserver64; })
if [ -z "$wine_program" ]; then
  fail "wine64 not found"
else
  WINEPREFIX=$(mktemp -d)
  export WINEPREFIX
  prefixes+=("$WINEPREFIX")
  run_windows_tests win64 wine64
  "$wine_server" -k 2>/dev/null
fi
echo "wine64 tests: $((SECONDS - step_start)) s"

# 32-bit: the same under wine32, in a 32-bit prefix. Where the kernel runs no 32-bit code,
# wine's 32-bit loader and every program it starts run under the emulator; each start
# then takes a minute or more, so one server is kept running across the programs, and
# the prefix's first boot is let finish before any program loads.
step_start=$SECONDS
wine_program=/usr/lib/wine/wine
if ! install_i386_packages wine32:i386 qemu-user-static; then
  fail "installing wine32 and qemu-user-static"
elif [ ! -x "$wine_program" ]; then
  fail "wine32 not found at $wine_program"
elif ! start_i386_emulation; then
  fail "running i386 programs (binfmt_misc)"
else
  WINEPREFIX=$(mktemp -d)
  export WINEPREFIX WINEARCH=win32
  prefixes+=("$WINEPREFIX")
  if ! timeout 1800 "$wine_program" wineboot --init >"$(build_dir_of win32)/wineboot.log" 2>&1 ||
     ! timeout 600 "$wine_server" -w; then
    fail "first boot of the wine32 prefix (log: $(build_dir_of win32)/wineboot.log)"
  else
    "$wine_server" -p
    run_windows_tests win32 wine32
    "$wine_server" -k 2>/dev/null
  fi
  stop_i386_emulation
fi
echo "wine32 tests: $((SECONDS - step_start)) s"

finish
