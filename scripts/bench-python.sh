#!/usr/bin/env bash
# What a frame costs through the Python package beside the C call (python/bench/bench.py),
# run with the venv's python that scripts/test-python.sh makes (which it runs first when
# that venv is missing). The table of frames goes into docs/benchmarks.md's block "python"
# (scripts/write-benchmark-figures.py), with the processors the benchmark held itself to;
# the other figures it prints are the page's words to update by hand.
# Usage: scripts/bench-python.sh [BENCH.PY-OPTION...]   (e.g. --cores 2 --rounds 15)
set -euo pipefail
cd "$(dirname "$0")/.."
python=build/python/venv/bin/python
[ -x "$python" ] || bash scripts/test-python.sh
out=build/python/bench-results.txt
"$python" python/bench/bench.py "$@" | tee "$out"
cpus=$(sed -n 's/^processors: //p' "$out")
grep '^|' "$out" | python3 scripts/write-benchmark-figures.py --cpus "$cpus" python
