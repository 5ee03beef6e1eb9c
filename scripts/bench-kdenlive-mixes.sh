#!/usr/bin/env bash
# What a 1920x1080 mix costs in MLT, as Kdenlive renders it: melt joins two full-HD
# pictures through each Segue transition and through Kdenlive's own Wipe (composite with a
# luma file, as its wipe.xml has it), a luma wipe and Dissolve (luma), and through
# frei0r's addition mixer, the cheapest frei0r transition there is: what MLT's frei0r path
# costs by itself (pictures in RGBA, the result made YUV). Every frame of the mix is drawn
# and handed on as the encoder's input, 4:2:0 YUV, to /dev/null. The runs are interleaved, round after round
# (each transition once a round), so that every one meets the same machine; the table
# gives frames a second, the median of the rounds and the fastest, and goes into its block
# of docs/benchmarks.md, "kdenlive-mixes" (scripts/write-benchmark-figures.py).
# Usage: scripts/bench-kdenlive-mixes.sh [ROUNDS] [FRAMES]   (default 5 rounds of 250 frames)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
rounds=${1:-5}
frames=${2:-250}
out=build/bench-kdenlive-mixes
mkdir -p "$out"

install_missing_packages melt frei0r-plugins imagemagick kdenlive-data bc
bash scripts/build.sh release -DCMAKE_BUILD_TYPE=Release >/dev/null
export FREI0R_PATH=$PWD/build/release/frei0r-1:/usr/lib/frei0r-1

# Two pictures of detail at the profile's size.
[ -f "$out/a.png" ] || convert -size 1920x1080 plasma:red-blue -depth 8 "PNG24:$out/a.png"
[ -f "$out/b.png" ] || convert -size 1920x1080 plasma:green-yellow -depth 8 "PNG24:$out/b.png"
luma=$(ls /usr/share/kdenlive/lumas/HD/*.pgm | head -n 1)

last=$((frames - 1))
# name, then the transition and its properties as melt takes them: each effect the build
# lists, then the editor's own mixes beside them
cases=()
while read -r effect _; do
  cases+=("Segue ${effect//_/ }|frei0r.segue_$effect progress=0=0;-1=1 threads=1")
done <build/release/segue_effects.txt
cases+=(
  "Kdenlive's Wipe (composite)|composite luma=$luma geometry=0=0%/0%:100%x100%:0;-1=0%/0%:100%x100%:100 aligned=0 fill=1"
  "luma wipe|luma resource=$luma"
  "Dissolve (luma)|luma"
  "frei0r's addition mixer|frei0r.addition"
)

declare -A seconds
for round in $(seq "$rounds"); do
  for entry in "${cases[@]}"; do
    name=${entry%%|*}
    transition=${entry#*|}
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    melt -quiet -profile atsc_1080p_25 -track "$out/a.png" out=$last -track "$out/b.png" out=$last \
      -transition $transition in=0 out=$last a_track=0 b_track=1 \
      -consumer avformat:/dev/null f=rawvideo pix_fmt=yuv420p an=1 real_time=-1 >/dev/null 2>&1
    end=$(date +%s.%N)
    seconds[$name]+="$(echo "$end - $start" | bc) "
    echo "round $round: $name" >&2
  done
done

{
echo "| 1920x1080 mix | median fps | fastest fps |"
echo "|---|---:|---:|"
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  sorted=$(printf '%s\n' ${seconds[$name]} | sort -g)
  median=$(printf '%s\n' $sorted | sed -n "$(( (rounds + 1) / 2 ))p")
  fastest=$(printf '%s\n' $sorted | head -n 1)
  printf '| %s | %.1f | %.1f |\n' "$name" "$(echo "$frames / $median" | bc -l)" "$(echo "$frames / $fastest" | bc -l)"
done
} >"$out/table.md"
cat "$out/table.md"
python3 scripts/write-benchmark-figures.py kdenlive-mixes <"$out/table.md"
