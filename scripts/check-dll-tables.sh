#!/usr/bin/env bash
# Checks the tables of plug-in DLLs, 32- or 64-bit:
#  - one export, CGEffect, by name, at ordinal 1, undecorated;
#  - imports from Windows' own DLLs only (no compiler runtime DLL);
#  - 32-bit: CGEffect is __cdecl (the caller removes the arguments: a plain ret);
#  - no aligned vector move addresses the stack: Windows keeps a 32-bit stack aligned to
#    4 bytes only and a 64-bit one to 16, and the compiler does not realign it for 32- or
#    64-byte spills, so such a move may fault on a host's stack.
# Usage: scripts/check-dll-tables.sh PLUGIN.dll...
# Prints one line per DLL; exits 1 when any DLL fails.
set -uo pipefail

source "$(dirname "$0")/lib/dll-tables-common.sh"

# The export and import tables of one DLL; prints the problems found, one a line.
table_problems() {
  local dll=$1 headers
  if ! headers=$("$objdump_tool" -p "$dll" 2>&1); then
    echo "objdump failed: $headers"
    return
  fi

  local base address_count name_count names
  base=$(awk '/^Ordinal Base/ {print $3; exit}' <<<"$headers")
  address_count=$(awk '/^\tExport Address Table/ && NF == 4 {print $4; exit}' <<<"$headers")
  name_count=$(awk '/^\t\[Name Pointer\/Ordinal\] Table/ {print $4; exit}' <<<"$headers")
  # "[index] name" below "[Ordinal/Name Pointer] Table": the ordinal is base + index.
  names=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {table = 1; next}
               table && /^$/ {exit}
               table {gsub(/[][]/, " "); print $1 + base, $2}' base="${base:-0}" <<<"$headers" |
          paste -sd, -)
  [ -n "$base" ] || echo "no export table"
  [ "$((16#${address_count:-0}))" -eq 1 ] || echo "export address table holds $((16#${address_count:-0})) entries, not 1"
  [ "$((16#${name_count:-0}))" -eq 1 ] || echo "$((16#${name_count:-0})) exported names, not 1"
  [ "$names" = "1 CGEffect" ] || echo "exported names (ordinal name): ${names:-none}, not: 1 CGEffect"

  foreign_imports "$headers"

  if grep -q 'file format pei-i386' <<<"$headers"; then
    # From the exported address on: a __cdecl function returns with a plain ret, one
    # that removes its own arguments with ret $n.
    local image_base export_rva first_ret
    image_base=$(awk '/^ImageBase/ {print $2; exit}' <<<"$headers")
    export_rva=$(sed -nE 's/.*\+base\[ *1\] +([0-9a-fA-F]+) +Export RVA.*/\1/p' <<<"$headers" | head -n1)
    if ! [[ "$image_base" =~ ^[0-9a-fA-F]+$ && "$export_rva" =~ ^[0-9a-fA-F]+$ ]]; then
      echo "no address for ordinal 1"
    else
      local start=$((16#$image_base + 16#$export_rva))
      first_ret=$("$objdump_tool" -d --start-address=$start --stop-address=$((start + 16384)) "$dll" 2>/dev/null |
                  grep -E -m1 $'\t(repz )?ret')
      case "$first_ret" in
        *'ret '*'$'*) echo "CGEffect removes its own arguments ($first_ret): not __cdecl" ;;
        *ret*) ;;
        *) echo "no ret found after CGEffect's address" ;;
      esac
    fi
  fi

  stack_problems "$dll"
}

# Aligned vector moves (SSE, AVX and AVX-512 forms, non-temporal ones too) whose memory
# operand is based on the stack or frame pointer; prints them with their functions.
aligned_stack_move='(v?movap[sd]|v?movdqa(32|64)?|v?movnt(p[sd]|dq|dqa))[[:space:]].*\\((%[er]sp|%[er]bp)[,)]'
stack_problems() {
  local listing
  if ! listing=$("$objdump_tool" -d --no-show-raw-insn "$1" 2>&1); then
    echo "objdump -d failed: $listing"
    return
  fi
  awk -v pattern="$aligned_stack_move" '
    /^[0-9a-f]+ <.*>:$/ { function_name = $2; sub(/:$/, "", function_name) }
    $0 ~ pattern {
      count++
      address = $1; sub(/:$/, "", address); instruction = $0; sub(/^[^\t]*\t/, "", instruction)
      if (count <= 5) print "aligned vector move on the stack in " function_name " at " address ": " instruction
    }
    END { if (count > 5) print "... " count " aligned vector moves on the stack in all" }' <<<"$listing"
}

if [ $# -eq 0 ]; then
  echo "usage: $0 PLUGIN.dll..." >&2
  exit 2
fi
if [ -z "$objdump_tool" ]; then
  echo "FAIL no objdump found (install binutils-mingw-w64)"
  exit 1
fi

report_tables "" "$@"
