#!/usr/bin/env bash
# The Windows builds and their tests: installs mingw-w64, wine64, wine32 and zip when
# missing, builds the plug-in DLLs and their tests for 32- and 64-bit Windows, checks the
# DLLs' export and import tables and that no aligned vector move addresses the stack,
# then runs the host test (the DLLs against wine's DirectDraw), the unit, reference and
# fade tests under wine64 and the 32-bit ones under wine32, in one fresh 64-bit wine
# prefix that is removed at exit. Where the kernel runs no 32-bit code, wine32 runs under
# qemu-user through a binfmt_misc entry made for the run and removed at exit. No display
# is needed.
# Environment: SEGUE_WINDOWS_BUILD_ROOT (where build-win32/ and build-win64/ go,
# default the repository), SEGUE_JOBS (parallel build jobs).
# Ends with "windows: N passed, M failed" and exits 1 when anything failed.
set -uo pipefail
source "$(dirname "$0")/lib/windows-common.sh"
source "$(dirname "$0")/lib/i386-emulation.sh"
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

# The plug-ins the builds make, from their list of effects.
mapfile -t plugins < <(plugin_names_of win64)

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

# The host test with one architecture's DLLs, then its unit, reference and fade tests.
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
  for program in unit reference fade; do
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
wine64_program=$(command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; })
wine32_program=/usr/lib/wine/wine
wine_server=$(command -v wineserver || { [ -x /usr/lib/wine/wineserver64 ] && echo /usr/lib/wine/wineserver64; })
if [ -z "$wine64_program" ] || [ -z "$wine_server" ]; then
  fail "wine64 not found"
  finish
fi

# One fresh 64-bit prefix, whose 32-bit half runs the 32-bit programs as 64-bit Windows
# runs a 32-bit host.
WINEPREFIX=$(mktemp -d)
export WINEPREFIX
cleanup() {
  "$wine_server" -k 2>/dev/null
  stop_i386_emulation
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# wine32 and, where the kernel runs no 32-bit code, the emulator are made ready before
# the prefix's first boot, which sets up its 32-bit half with 32-bit programs.
runs_32_bit=false
if ! install_missing_packages wine32:i386 qemu-user-static; then
  fail "installing wine32 and qemu-user-static"
elif [ ! -x "$wine32_program" ]; then
  fail "wine32 not found at $wine32_program"
elif ! start_i386_emulation; then
  fail "running i386 programs (binfmt_misc)"
else
  runs_32_bit=true
fi

# The first boot must have finished, server and all, before a program loads; after it one
# server stays up for every program, since under the emulator each start of wine's own
# 32-bit processes takes minutes.
step_start=$SECONDS
boot_log=$(build_dir_of win64)/wineboot.log
if timeout 2400 "$wine64_program" wineboot --init >"$boot_log" 2>&1 && timeout 600 "$wine_server" -w; then
  pass "first boot of the wine prefix ($((SECONDS - step_start)) s)"
else
  fail "first boot of the wine prefix (log: $boot_log)"
  finish
fi
"$wine_server" -p

step_start=$SECONDS
wine_program=$wine64_program
run_windows_tests win64 wine64
echo "wine64 tests: $((SECONDS - step_start)) s"

if $runs_32_bit; then
  step_start=$SECONDS
  wine_program=$wine32_program
  run_windows_tests win32 wine32
  echo "wine32 tests: $((SECONDS - step_start)) s"
fi

finish
