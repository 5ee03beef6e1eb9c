#!/usr/bin/env bash
# The main job: sets up, builds segue (and the library and plug-ins it uses), the frei0r
# plug-ins and their Kdenlive descriptions, nothing else, and writes a preview of every
# effect from segue's built-in pictures into out/: EFFECT.webp, an animation of the whole
# effect, and EFFECT-sheet.png, a contact sheet of frames at evenly spaced times; then
# out/slideshow.mp4, the two pictures in turn with each effect once between them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target segue segue_frei0r
segue=build/release/tools/segue/segue
"$segue" preview all --out out
"$segue" pictures --size 1280x720 --out out/pictures
# One picture more than there are effects, the two in turn, so that cycle plays each effect once.
effects=$("$segue" effects | grep -c '^[a-z]')
pictures=()
for ((i = 0; i <= effects; ++i)); do
  if ((i % 2 == 0)); then pictures+=(out/pictures/outgoing.png); else pictures+=(out/pictures/incoming.png); fi
done
"$segue" slideshow "${pictures[@]}" --effect cycle --out out/slideshow.mp4
frei0r=$PWD/build/release/frei0r-1
echo "segue is at $segue (cmake --install build/release installs it, with libsegue and the plug-ins)"
echo "the frei0r plug-ins are in $frei0r, their Kdenlive descriptions in $PWD/build/release/kdenlive/transitions"
echo "the clock between the two pictures in melt (add -consumer avformat:clock.mp4 to write it to a file):"
echo "  FREI0R_PATH=$frei0r melt -profile atsc_720p_30 $PWD/out/pictures/outgoing.png out=59" \
     "$PWD/out/pictures/incoming.png out=59 -mix 45 -mixer frei0r.segue_clock 'progress=0=0;-1=1'"
