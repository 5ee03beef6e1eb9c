#!/usr/bin/env bash
# The main job: sets up, builds segue (and the library and plug-ins it uses, nothing else),
# and writes a preview of every effect from segue's built-in pictures into out/:
# EFFECT.webp, an animation of the whole effect, and EFFECT-sheet.png, a contact sheet of
# frames at evenly spaced times; then out/slideshow.mp4, the two pictures in turn with
# each of the five effects between them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target segue
segue=build/release/tools/segue/segue
"$segue" preview all --out out
"$segue" pictures --size 1280x720 --out out/pictures
pictures=()
for turn in 1 2 3; do pictures+=(out/pictures/outgoing.png out/pictures/incoming.png); done
"$segue" slideshow "${pictures[@]}" --effect cycle --out out/slideshow.mp4
echo "segue is at $segue (cmake --install build/release installs it, with libsegue and the plug-ins)"
