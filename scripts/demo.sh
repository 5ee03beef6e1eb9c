#!/usr/bin/env bash
# The main job: sets up, builds, and writes a preview of every effect from segue's
# built-in pictures into out/: EFFECT.webp, an animation of the whole effect, and
# EFFECT-sheet.png, a contact sheet of frames at evenly spaced times.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release -DCMAKE_BUILD_TYPE=Release
build/release/tools/segue/segue preview all --out out
