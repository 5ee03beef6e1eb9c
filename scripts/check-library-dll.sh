#!/usr/bin/env bash
# Checks the tables of libsegue's DLL, 32- or 64-bit: it exports exactly the functions
# that include/segue/segue.h declares, by their plain names, and imports from Windows' own
# DLLs only (no compiler runtime DLL).
# Usage: scripts/check-library-dll.sh segue.dll...
# Prints one line per DLL; exits 1 when any DLL fails.
set -uo pipefail
repo_root=$(cd "$(dirname "$0")/.." && pwd)

source "$(dirname "$0")/lib/dll-tables-common.sh"

# The functions the header declares, sorted, one a line.
declared=$(grep -oE '^SEGUE_API [^(]*\b(segue_[a-z0-9_]+)\(' "$repo_root/include/segue/segue.h" |
           sed -E 's/.*\b(segue_[a-z0-9_]+)\($/\1/' | sort)

table_problems() {
  local dll=$1 headers
  if ! headers=$("$objdump_tool" -p "$dll" 2>&1); then
    echo "objdump failed: $headers"
    return
  fi
  local exported
  exported=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {table = 1; next}
                  table && /^$/ {exit}
                  table {print $NF}' <<<"$headers" | sort)
  local extra missing
  extra=$(comm -13 <(echo "$declared") <(echo "$exported") | paste -sd' ' -)
  missing=$(comm -23 <(echo "$declared") <(echo "$exported") | paste -sd' ' -)
  [ -z "$extra" ] || echo "exports what the header does not declare: $extra"
  [ -z "$missing" ] || echo "does not export: $missing"

  foreign_imports "$headers"
}

if [ $# -eq 0 ]; then
  echo "usage: $0 segue.dll..." >&2
  exit 2
fi
if [ -z "$objdump_tool" ]; then
  echo "FAIL no objdump found (install binutils-mingw-w64)"
  exit 1
fi
if [ -z "$declared" ]; then
  echo "FAIL include/segue/segue.h declares no SEGUE_API function"
  exit 1
fi

report_tables " ($(wc -l <<<"$declared") functions)" "$@"
