#!/usr/bin/env bash
# What each form of the hot loops costs, measured honestly: one build with every form,
# each form capped in turn with SEGUE_VECTOR_FORM, beside a build with the plain forms
# alone (-DSEGUE_VECTOR_FORMS=OFF, what the 32-bit DLLs and ARM64 compile). The runs are
# interleaved, round after round (plain, avx2, avx512, off, plain, ...), so that every
# form meets the same machine; the table gives, in microseconds per frame, the median of
# all repetitions' median frames and the fastest repetition. The cases are the frames of
# docs/benchmarks.md's table (not the whole pictures nor the easing curves), and the table
# goes into its block there, "forms" (scripts/write-benchmark-figures.py).
# Usage: scripts/bench-forms.sh [ROUNDS] [REPETITIONS]   (default 3 rounds of 3)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
repetitions=${2:-3}
out=build/bench-forms
mkdir -p "$out"
cases='--benchmark_filter=-^(library|easing)/|^ripple/(1280x720|2560x1440|3200x1800|3840x2160|5120x2880|7680x4320)'

bash scripts/build.sh release -DCMAKE_BUILD_TYPE=Release >/dev/null
bash scripts/build.sh bench-plain -DCMAKE_BUILD_TYPE=Release -DSEGUE_VECTOR_FORMS=OFF -DSEGUE_BUILD_TOOLS=OFF \
  -DSEGUE_BUILD_TESTS=OFF >/dev/null

forms=()
for form in plain avx2 avx512; do
  SEGUE_VECTOR_FORM=$form build/release/bench/segue_bench --benchmark_filter=NONE >/dev/null 2>&1 && forms+=("$form")
done
forms+=(off)

rm -f "$out"/*.json
for round in $(seq "$rounds"); do
  for form in "${forms[@]}"; do
    echo "round $round: $form" >&2
    if [ "$form" = off ]; then
      build/bench-plain/bench/segue_bench "$cases" --benchmark_repetitions="$repetitions" --benchmark_format=json \
        >"$out/$form-$round.json"
    else
      SEGUE_VECTOR_FORM=$form build/release/bench/segue_bench "$cases" --benchmark_repetitions="$repetitions" \
        --benchmark_format=json >"$out/$form-$round.json"
    fi
  done
done

python3 - "$out" "${forms[@]}" >"$out/table.md" <<'PY'
import glob, json, statistics, sys
out, forms = sys.argv[1], sys.argv[2:]
frames = {}  # case -> form -> [repetitions' median frame in us]
for form in forms:
    for path in sorted(glob.glob(f"{out}/{form}-*.json")):
        data = json.load(open(path))
        for run in data["benchmarks"]:
            if run.get("run_type") != "iteration": continue
            name = run["name"].split("/manual_time")[0].split("/min_time")[0]
            frames.setdefault(name, {}).setdefault(form, []).append(run["frame_us"])
labels = {"plain": "plain (capped)", "avx2": "AVX2 (capped)", "avx512": "AVX-512", "off": "VECTOR_FORMS=OFF build"}
print("| benchmark | " + " | ".join(labels[f] for f in forms) + " |")
print("|---|" + "---:|" * len(forms))
for name, by_form in frames.items():
    cells = []
    for form in forms:
        values = by_form.get(form, [])
        cells.append(f"{statistics.median(values):.1f} ({min(values):.1f})" if values else "-")
    print(f"| {name} | " + " | ".join(cells) + " |")
PY
cat "$out/table.md"
python3 scripts/write-benchmark-figures.py forms <"$out/table.md"
