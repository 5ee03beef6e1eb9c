#!/usr/bin/env bash
# Lays out the C and C++ sources as .clang-format says (clang-format 14, Debian's).
# Usage: scripts/format.sh [--check] [FILE...]
#   with no FILE: every tracked .c, .cpp, .h and .inc file (a folder whose own
#   .clang-format says DisableFormat, such as common/fdlibm/, stays as it is)
#   --check  changes nothing: lists the files that are not laid out so, and fails if any
#   CLANG_FORMAT  the program to run (default clang-format-14, else clang-format)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '3,7s/^# \{0,1\}//p' "$0"; }

check=false
files=()
while [ $# -gt 0 ]; do
  case $1 in
    --check) check=true ;;
    -h|--help) usage; exit 0 ;;
    --) shift; files+=("$@"); break ;;
    -*) echo "format.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
    *) files+=("$1") ;;
  esac
  shift
done

if [ -n "${CLANG_FORMAT:-}" ]; then
  program=$CLANG_FORMAT
elif command -v clang-format-14 >/dev/null; then
  program=clang-format-14
else
  program=clang-format
fi
if ! command -v "$program" >/dev/null; then
  echo "format.sh: $program not found (Debian: apt-get install clang-format)" >&2
  exit 2
fi
version=$("$program" --version)
if [[ $version != *" version 14."* ]]; then
  echo "format.sh: the layout is clang-format 14's; $program is '$version', which lays a few lines out otherwise" >&2
fi

if [ ${#files[@]} -eq 0 ]; then
  # Tracked files that are there: one deleted but not yet committed is left out.
  while IFS= read -r file; do
    [ -f "$file" ] && files+=("$file")
  done < <(git ls-files -- '*.c' '*.cpp' '*.h' '*.inc')
fi

[ ${#files[@]} -gt 0 ] || exit 0

if ! $check; then
  "$program" -i --style=file -- "${files[@]}"
  exit 0
fi

unformatted=()
for file in "${files[@]}"; do
  if ! "$program" --style=file -- "$file" | cmp -s - "$file"; then
    unformatted+=("$file")
  fi
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "not laid out as .clang-format says (scripts/format.sh lays them out):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
