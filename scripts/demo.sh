#!/usr/bin/env bash
# The main job: sets up, builds, and writes a preview of every effect from segue's
# built-in pictures into out/: EFFECT.webp, an animation of the whole effect, and
# EFFECT-sheet.png, a contact sheet of frames at evenly spaced times; then
# out/slideshow.mp4, the two pictures in turn with each of the five effects between them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release -DCMAKE_BUILD_TYPE=Release
build/release/tools/segue/segue preview all --out out
build/release/tools/segue/segue pictures --size 1280x720 --out out/pictures
pictures=()
for turn in 1 2 3; do pictures+=(out/pictures/outgoing.png out/pictures/incoming.png); done
build/release/tools/segue/segue slideshow "${pictures[@]}" --effect cycle --out out/slideshow.mp4
