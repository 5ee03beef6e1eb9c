#!/usr/bin/env bash
# Builds and runs one of the Google Benchmark programs in bench/ and writes its tables into
# docs/benchmarks.md (through scripts/write-benchmark-figures.py). Frame costs run several
# repetitions in random order, the cases interleaved, and each cell gives the median of
# the repetitions beside the fastest; the slideshows and the joins time their own runs in
# turns (whole runs, three or more each) and are run once.
# Usage: scripts/bench.sh NAME [OPTIONS...]   (OPTIONS go to the program, after the script's own)
#   transition  segue_bench: whole pictures through libsegue and the ripple at every size
#               (blocks cores, and ripple-sizes or, on more than 2 processors, ripple-sizes-many-cores)
#   slideshow   segue_slideshow_bench, whole slideshows encoded (block slideshows)
#   join        segue_join_bench (blocks joins, joins-sound)
#   alone       segue_alone_bench (block alone)
#   fade        segue_fade_bench (block fades)
# SEGUE_BENCH_REPETITIONS: the repetitions of frame costs (default 3).
# SEGUE_BENCH_PAGE: the page to write into (default docs/benchmarks.md).
# SEGUE_JOBS: parallel build jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { sed -n '7,13p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
[ $# -ge 1 ] || usage
name=$1
shift
repetitions=${SEGUE_BENCH_REPETITIONS:-3}
interleaved=(--benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true
             --benchmark_display_aggregates_only=true)
case $name in
  transition) target=segue_bench blocks=(cores ripple-sizes ripple-sizes-many-cores)
              options=("${interleaved[@]}" '--benchmark_filter=^(library/[a-z_]+/(3840x2160|7680x4320)|ripple/[0-9]+x[0-9]+@32)') ;;
  slideshow)  target=segue_slideshow_bench blocks=(slideshows) options=(--benchmark_filter=^encode/) ;;
  join)       target=segue_join_bench blocks=(joins joins-sound) options=() ;;
  alone)      target=segue_alone_bench blocks=(alone) options=("${interleaved[@]}") ;;
  fade)       target=segue_fade_bench blocks=(fades) options=("${interleaved[@]}") ;;
  -h|--help)  usage ;;
  *)          echo "scripts/bench.sh: no benchmark '$name' (transition, slideshow, join, alone, fade)" >&2; exit 2 ;;
esac
page=(--page "${SEGUE_BENCH_PAGE:-docs/benchmarks.md}")

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target "$target" -j "${SEGUE_JOBS:-$(nproc)}" >/dev/null
out=build/bench-results/$name.json
mkdir -p "$(dirname "$out")"
build/release/bench/$target "${options[@]}" "$@" --benchmark_out="$out" --benchmark_out_format=json

for block in "${blocks[@]}"; do
  figures=$(python3 scripts/benchmark-tables.py "$block" "$out")
  [ -n "$figures" ] || continue
  printf '%s\n' "$figures"
  printf '%s\n' "$figures" | python3 scripts/write-benchmark-figures.py "${page[@]}" "$block"
done
