#!/usr/bin/env bash
# The main job: sets up, builds, and renders flip frames from segue's built-in
# pictures into out/ as PNG files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release -DCMAKE_BUILD_TYPE=Release
segue=build/release/tools/segue/segue
mkdir -p out
"$segue" pictures --size 640x480 --out out
for effect in flip_black flip_white; do
  "$segue" render "$effect" --from out/outgoing.png --to out/incoming.png --size 640x480 --bpp 32 \
    --param1 1000 --param2 0 --at 100,250,400,600,750,900 --out "out/${effect}_{ms}.png"
done
echo "wrote: $(ls out | tr '\n' ' ')"
