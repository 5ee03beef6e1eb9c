# What the checks of the plug-in DLLs and of libsegue's DLL share; sourced, not run.

# The objdump that reads PE files: $OBJDUMP, or the first mingw-w64 or plain one found.
objdump_tool=${OBJDUMP:-}
if [ -z "$objdump_tool" ]; then
  for candidate in x86_64-w64-mingw32-objdump i686-w64-mingw32-objdump objdump; do
    if command -v "$candidate" >/dev/null; then objdump_tool=$candidate; break; fi
  done
fi

# Windows' own DLLs, lower case; the api-ms-win-* API sets belong to Windows too.
allowed_imports=" kernel32.dll msvcrt.dll ntdll.dll user32.dll gdi32.dll advapi32.dll ucrtbase.dll "

# Every import of `objdump -p` output that is not Windows' own (no compiler runtime DLL),
# one problem a line.
foreign_imports() {
  local headers=$1 import lowered
  while read -r import; do
    lowered=${import,,}
    case "$lowered" in
      api-ms-win-*) ;;
      *) [[ "$allowed_imports" == *" $lowered "* ]] || echo "imports $import, which is not Windows' own" ;;
    esac
  done < <(awk '/DLL Name:/ {print $3}' <<<"$headers")
}

# One line per DLL, "ok   tables DLL" followed by the note given, or "FAIL tables DLL" and
# its problems (from the script's own table_problems) indented below; fails when any DLL did.
report_tables() {
  local note=$1 dll problems failures=0
  shift
  for dll in "$@"; do
    problems=$(table_problems "$dll")
    if [ -z "$problems" ]; then
      echo "ok   tables $dll$note"
    else
      echo "FAIL tables $dll"
      sed 's/^/       /' <<<"$problems"
      failures=$((failures + 1))
    fi
  done
  [ "$failures" -eq 0 ]
}
