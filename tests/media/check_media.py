#!/usr/bin/env python3
"""segue on media made by others: Debian's sample clips and desktop photos.

Joins three clips, makes a slideshow of photos and clips from a list, and holds the files
written to what the commands promise: their length to the frame, sound where the clip with
sound plays and silence elsewhere, transition frames that are drawn, Exif-rotated photos
shown upright; then feeds segue cut copies of the clips and a photo cut short, which it
must refuse, naming the file and leaving nothing behind. Prints one line a check and
exits 1 if any failed.

Usage: check_media.py SEGUE CLIPS-FOLDER PHOTOS-FOLDER WORK-FOLDER
"""

import array
import json
import math
import shutil
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

SAMPLE_RATE = 48000
WINDOW_SECONDS = 0.1
SOUND_DBFS = -50     # a window of the clip's sound is at least this loud...
SOURCE_DBFS = -40    # ...where the clip's own sound is at least this loud there
SILENCE_DBFS = -70   # a window of silence is below this
BLACK_MEAN = 10      # a frame whose bytes average below this is black
MOVED_MEAN = 1.0     # a frame that differs from the one before by less is the same frame
UPRIGHT_MEAN = 6     # a turned photo shown upright differs from the original by less


# ---- Tools ----------------------------------------------------------------------------

def run(command):
    return subprocess.run([str(part) for part in command], capture_output=True, text=True)


def ffprobe(path, *entries):
    result = run(["ffprobe", "-v", "error", "-of", "json", *entries, path])
    if result.returncode != 0:
        raise RuntimeError(f"ffprobe {path}: {result.stderr.strip()}")
    return json.loads(result.stdout)


def video_frames(path):
    """The video frames a file holds, counted from its packets."""
    streams = ffprobe(path, "-select_streams", "v:0", "-count_packets",
                      "-show_entries", "stream=nb_read_packets")["streams"]
    return int(streams[0]["nb_read_packets"])


def clip_seconds(path):
    """A clip's length as its video stream gives it."""
    streams = ffprobe(path, "-select_streams", "v:0", "-show_entries", "stream=duration")["streams"]
    return float(streams[0]["duration"])


def sound_samples(path):
    """The file's sound at 48 kHz stereo, as floats, interleaved."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-map", "0:a:0", "-ar", str(SAMPLE_RATE),
                          "-ac", "2", "-f", "f32le", "-"], capture_output=True, check=True).stdout
    samples = array.array("f")
    samples.frombytes(raw)
    return samples


def dbfs(samples, start_seconds, seconds=WINDOW_SECONDS):
    """The RMS level of a stretch of interleaved stereo samples, in dBFS."""
    first = 2 * round(start_seconds * SAMPLE_RATE)
    window = samples[max(first, 0):first + 2 * round(seconds * SAMPLE_RATE)]
    if len(window) == 0:
        return -math.inf
    power = sum(sample * sample for sample in window) / len(window)
    return 10 * math.log10(power) if power > 0 else -math.inf


def frames_at(path, indices, width, height):
    """The frames of the given numbers, as RGB bytes by number."""
    wanted = sorted(set(indices))
    chooser = "+".join(f"eq(n\\,{index})" for index in wanted)
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-vf", f"select={chooser}", "-fps_mode",
                          "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True, check=True).stdout
    size = width * height * 3
    if len(raw) != size * len(wanted):
        raise RuntimeError(f"{path}: {len(raw) // size} of the frames {wanted} decoded")
    return {index: raw[i * size:(i + 1) * size] for i, index in enumerate(wanted)}


def mean_difference(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


# ---- What a slideshow should be -------------------------------------------------------

@dataclass
class Item:
    """An item as segue shows it: a clip played (trimmed) whole, or a picture held."""
    path: Path
    seconds: float            # a clip's length as played, or a picture's hold
    clip: bool = False
    start_in_clip: float = 0  # in=
    sound: bool = False


def transition_frames(duration_ms, fps):
    """Frames at 0, 1000/fps, ... ms below the duration."""
    return sum(1 for frame in range(duration_ms * fps // 1000 + 2) if frame * 1000 // fps < duration_ms)


@dataclass
class Plan:
    """Where each item and transition lies in the file, in frames."""
    items: list
    transitions: list         # each transition's frames
    fps: int

    def incoming(self, index):
        """The frames of the transition that brings the item in."""
        return self.transitions[index - 1] if index > 0 else 0

    def outgoing(self, index):
        return self.transitions[index] if index < len(self.transitions) else 0

    def own_frames(self, index):
        """The frames an item shows on its own, between its transitions: a picture's hold,
        what a clip's transitions leave of it. Seconds round half away from zero."""
        item = self.items[index]
        frames = math.floor(item.seconds * self.fps + 0.5)
        return frames - self.incoming(index) - self.outgoing(index) if item.clip else frames

    def starts(self):
        """The frame where each item comes in (its incoming transition's first)."""
        starts = [0]
        for index in range(len(self.items) - 1):
            starts.append(starts[-1] + self.incoming(index) + self.own_frames(index))
        return starts

    def alone(self, index):
        """The frames [first, end) where the item shows on its own."""
        first = self.starts()[index] + self.incoming(index)
        return first, first + self.own_frames(index)

    def transition(self, index):
        first = self.starts()[index + 1]
        return first, first + self.transitions[index]

    def total(self):
        return sum(self.transitions) + sum(self.own_frames(i) for i in range(len(self.items)))


# ---- Checks ---------------------------------------------------------------------------

def check_length(out, plan):
    frames = video_frames(out)
    expected = plan.total()
    text = f"{frames} frames, {frames / plan.fps:.2f} s at {plan.fps} fps"
    return frames == expected, text if frames == expected else f"{text}; expected {expected}"


def check_sound(out, plan):
    """Each window where a clip with sound plays on its own is loud where the clip is; every
    window where a silent item does is silent. Transitions (crossfades) and the last second
    (the fade out) are left out."""
    samples = sound_samples(out)
    end_seconds = plan.total() / plan.fps - 1
    loud = quiet = 0
    failures = []
    for index, item in enumerate(plan.items):
        first, end = plan.alone(index)
        source = sound_samples(item.path) if item.sound else None
        came_in = plan.starts()[index] / plan.fps
        at = first / plan.fps
        while at + WINDOW_SECONDS <= min(end / plan.fps, end_seconds):
            level = dbfs(samples, at)
            if source is not None:
                if dbfs(source, item.start_in_clip + at - came_in) >= SOURCE_DBFS:
                    loud += 1
                    if level < SOUND_DBFS:
                        failures.append(f"{at:.1f} s ({item.path.name}) at {level:.0f} dBFS")
            else:
                quiet += 1
                if level >= SILENCE_DBFS:
                    failures.append(f"{at:.1f} s ({item.path.name}) at {level:.0f} dBFS, not silent")
            at += WINDOW_SECONDS
    text = f"{loud} windows of 100 ms with the clip's sound above {SOUND_DBFS} dBFS, {quiet} silent"
    if loud == 0 or quiet == 0:
        return False, text + ": nothing to check"
    return not failures, text if not failures else f"{len(failures)} wrong, first at {failures[0]}"


def check_transitions(out, plan, width, height):
    """A quarter of the way into each transition the frame is drawn: not black, and not
    the frame before it again."""
    quarters = [first + (end - first) // 4 for first, end in map(plan.transition, range(len(plan.transitions)))]
    frames = frames_at(out, quarters + [quarter - 1 for quarter in quarters], width, height)
    failures = []
    for number, quarter in enumerate(quarters):
        frame = frames[quarter]
        brightness = sum(frame) / len(frame)
        moved = mean_difference(frame, frames[quarter - 1])
        if brightness < BLACK_MEAN:
            failures.append(f"transition {number + 1} (frame {quarter}) is black")
        elif moved < MOVED_MEAN:
            failures.append(f"transition {number + 1} (frame {quarter}) repeats the frame before (differs by {moved:.2f})")
    text = f"{len(quarters)} transitions, a quarter in (frames {', '.join(map(str, quarters))})"
    return not failures, text if not failures else "; ".join(failures)


def check_upright(out, plan, width, height, original, turned):
    """Each turned copy, held, shows what the original shows held."""
    middle = {}
    for index, item in enumerate(plan.items):
        first, end = plan.alone(index)
        middle[item.path] = (first + end) // 2
    frames = frames_at(out, middle.values(), width, height)
    upright = frames[middle[original]]
    differences = {path: mean_difference(frames[middle[path]], upright) for path in turned}
    text = ", ".join(f"{path.name} differs by {difference:.1f}" for path, difference in differences.items())
    return all(difference < UPRIGHT_MEAN for difference in differences.values()), text


def check_refused(segue, cut, work, companion):
    """segue refuses a cut file, joined to a whole one, with exit 2, naming it, and leaves
    nothing behind."""
    folder = work / "refused"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    result = run([segue, "join", cut, companion, "--hold", "0.5", "--size", "320x180", "--preset", "fast", "--quiet",
                  "--out", folder / "cut.mp4"])
    left = sorted(entry.name for entry in folder.iterdir())
    problems = []
    if result.returncode != 2:
        problems.append(f"exit {result.returncode}")
    if str(cut) not in result.stderr:
        problems.append("the error does not name it" if result.stderr else "no error")
    if left:
        problems.append(f"left {', '.join(left)}")
    return problems


def check_cut_copies(segue, original, work, fractions, companion):
    """Copies of a file cut to the given fractions of its size are each refused."""
    failures = []
    size = original.stat().st_size
    for fraction in fractions:
        cut = work / f"{original.stem}-cut-{round(fraction * 100)}{original.suffix}"
        with original.open("rb") as whole, cut.open("wb") as part:
            part.write(whole.read(int(size * fraction)))
        problems = check_refused(segue, cut, work, companion)
        if problems:
            failures.append(f"{round(fraction * 100)} %: {', '.join(problems)}")
    text = f"cut to {', '.join(f'{round(f * 100)} %' for f in fractions)} of {size} bytes: each refused"
    return not failures, text if not failures else "cut to " + "; ".join(failures)


# ---- The media ------------------------------------------------------------------------

# The copies a turned photo's Exif orientation turns back upright: the pixels stored
# turned the other way (ffmpeg's filters), the orientation written by exiftool.
TURNED = {3: "hflip,vflip", 6: "transpose=2", 8: "transpose=1"}


def turned_copies(photo, work):
    copies = []
    for orientation, undo in TURNED.items():
        copy = work / f"{photo.stem}-orientation-{orientation}.jpg"
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", str(photo), "-vf", undo, "-q:v", "2", str(copy)], check=True)
        subprocess.run(["exiftool", "-q", "-overwrite_original", "-n", f"-Orientation={orientation}", str(copy)],
                       check=True)
        copies.append(copy)
    return copies


def write_list(path, lines):
    path.write_text("".join(line + "\n" for line in lines))


def main():
    # Absolute paths: a list's relative ones are taken from the list's folder.
    segue, clips, photos, work = (Path(argument).resolve() for argument in sys.argv[1:5])
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    megamind, vtest, tree = clips / "Megamind.avi", clips / "vtest.avi", clips / "tree.avi"
    elephants, dune, ladybird, gulp = (photos / "Elephants_5640x3172.jpg", photos / "Dune.jpg",
                                       photos / "LadyBird.jpg", photos / "Gulp.png")
    results = []

    def check(name, outcome):
        ok, text = outcome
        results.append(ok)
        print(f"{'ok  ' if ok else 'FAIL'}  {name}: {text}", flush=True)

    def made(name, command):
        result = run([segue, *command, "--quiet"])
        if result.returncode != 0:
            check(name, (False, f"segue {command[0]} exit {result.returncode}: {result.stderr.strip()}"))
        return result.returncode == 0

    # The three clips joined at a size none of them has, at the first one's 24 fps: the
    # clock (1500 ms), then the split (1000 ms).
    width, height = 480, 270
    joined = work / "joined.mp4"
    if made("join", ["join", megamind, vtest, tree, "--size", f"{width}x{height}", "--effect", "clock,split",
                     "--preset", "fast", "--out", joined]):
        plan = Plan([Item(megamind, clip_seconds(megamind), clip=True, sound=True),
                     Item(vtest, clip_seconds(vtest), clip=True), Item(tree, clip_seconds(tree), clip=True)],
                    [transition_frames(1500, 24), transition_frames(1000, 24)], 24)
        check("join: length", check_length(joined, plan))
        check("join: sound", check_sound(joined, plan))
        check("join: transitions", check_transitions(joined, plan, width, height))

    # Photos and clips from a list, each with its own settings; a photo's turned copies
    # among them, each between two other items.
    width, height = 640, 360
    turned = turned_copies(dune, work)
    shown = work / "slideshow.mp4"
    dune_3, dune_6, dune_8 = turned
    items = [
        (f"{elephants} hold=1 effect=flip_white duration=800", Item(elephants, 1), 800),
        (f"{megamind} in=0.5 out=8 effect=ripple", Item(megamind, 7.5, clip=True, start_in_clip=0.5, sound=True), 4000),
        (f"{dune} hold=0.5 effect=clock duration=600", Item(dune, 0.5), 600),
        (f"{tree} in=3 out=9", Item(tree, 6, clip=True, start_in_clip=3), 1500),
        (f"{dune_3} hold = 0.5 effect = split slope=40", Item(dune_3, 0.5), 1000),
        (f"{gulp} effect=flip_black distance=60", Item(gulp, 1.5), 1000),
        (f"{dune_6} hold=0.5 effect=split duration=700", Item(dune_6, 0.5), 700),
        (f"{vtest} out=4 effect=flip_white", Item(vtest, 4, clip=True), 1000),
        (f"{dune_8} hold=0.5", Item(dune_8, 0.5), 1500),
        (f"{ladybird}", Item(ladybird, 1.5), None),
    ]
    lines = [line for line, _, _ in items]
    write_list(work / "slideshow.txt", ["# Debian's sample clips and desktop photos, each with settings of its own",
                                        *lines[:3], "",
                                        "  # the photo above turned back by its Exif orientation, between other items",
                                        *lines[3:]])
    if made("slideshow", ["slideshow", f"@{work / 'slideshow.txt'}", "--size", f"{width}x{height}", "--hold", "1.5",
                          "--effect", "clock", "--preset", "fast", "--out", shown]):
        plan = Plan([item for _, item, _ in items], [transition_frames(ms, 24) for _, _, ms in items[:-1]], 24)
        check("slideshow: length", check_length(shown, plan))
        check("slideshow: sound", check_sound(shown, plan))
        check("slideshow: transitions", check_transitions(shown, plan, width, height))
        check("slideshow: turned photos shown upright",
              check_upright(shown, plan, width, height, dune, turned))

    # Cut where each clip falls well over a second short of the length it states.
    for clip in (megamind, vtest, tree):
        check(f"refused: {clip.name}", check_cut_copies(segue, clip, work, (0.25, 0.5, 0.85), ladybird))
    for photo in (elephants, gulp):
        check(f"refused: {photo.name}", check_cut_copies(segue, photo, work, (0.5,), ladybird))
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
