"""What a frame costs through the package, beside the C call, in one run.

Run with the venv's python that has segue installed (scripts/test-python.sh makes one):

    build/python/venv/bin/python python/bench/bench.py [--cores 2] [--rounds 9]

In each round, interleaved: every effect's draw_alone with out= at 1920x1080, 32 bits,
through Python (a loop of Python calls) and through C (a loop of C calls,
python/bench/c_timing.c, on the same static libsegue as the extension); the ripple and the flip drawn
by one Python thread and by two at once (two transitions); and a plain numpy crossfade
of the same pictures; and the call itself, on pictures of 8x8. Each figure is the fastest round beside the median round. The
process is held to --cores processors (2 by default, as on CI) so that two threads are
measured against the cores they would have.
"""

from __future__ import annotations

import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import numpy as np

import segue

ROOT = Path(__file__).resolve().parents[2]

WIDTH, HEIGHT = 1920, 1080
BATCH_SECONDS = 0.15  # each timed batch lasts about this long


class CTiming:
    """python/bench/c_timing.c, built on the static libsegue and loaded with ctypes."""

    def __init__(self, archive: Path, folder: Path) -> None:
        helper = folder / "c_timing.so"
        subprocess.run(["gcc", "-std=c99", "-D_POSIX_C_SOURCE=200809L", "-O2", "-ffp-contract=off", "-shared", "-fPIC",
                        f"-I{ROOT / 'include'}", str(ROOT / "python" / "bench" / "c_timing.c"), str(archive),
                        "-lstdc++", "-lm", "-Wl,--exclude-libs,ALL", "-o", str(helper)], check=True)
        self.library = ctypes.CDLL(str(helper))
        pointer, u32 = ctypes.c_void_p, ctypes.c_uint32
        self.library.segue_bench_create.restype = pointer
        self.library.segue_bench_create.argtypes = [ctypes.c_char_p, u32, u32, u32, u32]
        self.library.segue_bench_destroy.argtypes = [pointer]
        self.library.segue_bench_draw_alone_seconds.restype = ctypes.c_double
        self.library.segue_bench_draw_alone_seconds.argtypes = [pointer, u32, pointer, pointer, pointer, u32]

    def transition(self, effect: str, width: int = WIDTH, height: int = HEIGHT) -> int:
        made = self.library.segue_bench_create(effect.encode(), width, height, 32, width * 4)
        assert made, f"the C library made no {effect}"
        return made

    def seconds(self, transition: int, t: int, from_, to, out, calls: int) -> float:
        seconds = self.library.segue_bench_draw_alone_seconds(transition, t, from_.ctypes.data, to.ctypes.data,
                                                              out.ctypes.data, calls)
        assert seconds >= 0
        return seconds / calls


def pictures():
    rng = np.random.default_rng(1)
    return [rng.integers(0, 256, (HEIGHT, WIDTH, 4), dtype=np.uint8) for _ in range(3)]


def python_seconds(transition, t, from_, to, out, calls):
    draw_alone = transition.draw_alone
    start = time.perf_counter()
    for _ in range(calls):
        draw_alone(t, from_, to, out)
    return (time.perf_counter() - start) / calls


def threads_seconds(effect, from_, to, thread_count, frames):
    """Wall time for thread_count Python threads, each with a transition of its own, to draw
    `frames` frames on their own each, spread over the transition."""
    transitions = [segue.Transition(effect, WIDTH, HEIGHT) for _ in range(thread_count)]
    outs = [np.empty_like(from_) for _ in range(thread_count)]
    times = [i * transitions[0].duration_ms // frames for i in range(frames)]
    start_line = threading.Barrier(thread_count + 1)

    def draw(index):
        start_line.wait()
        for t in times:
            transitions[index].draw_alone(t, from_, to, outs[index])

    workers = [threading.Thread(target=draw, args=(i,)) for i in range(thread_count)]
    for worker in workers:
        worker.start()
    start_line.wait()
    start = time.perf_counter()
    for worker in workers:
        worker.join()
    return time.perf_counter() - start


def numpy_crossfade_seconds(from_, to, out, calls):
    start = time.perf_counter()
    for i in range(calls):
        progress = (i + 0.5) / calls
        out[...] = (from_ * (1.0 - progress) + to * progress + 0.5).astype(np.uint8)
    return (time.perf_counter() - start) / calls


def calls_for(seconds_per_call):
    return max(3, int(BATCH_SECONDS / seconds_per_call))


def summary(samples):
    return min(samples), statistics.median(samples)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--library", type=Path, default=ROOT / "build/python/library/libsegue.a",
                        help="the static libsegue to hold the package to (default: %(default)s)")
    parser.add_argument("--cores", type=int, default=2, help="processors to run on, 0 for all (default: 2)")
    parser.add_argument("--rounds", type=int, default=9, help="rounds of every measure (default: 9)")
    arguments = parser.parse_args()
    if arguments.cores > 0:
        os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[: arguments.cores])
    print(f"segue {segue.__version__} from {Path(segue.__file__).parent}; {WIDTH}x{HEIGHT}, 32 bits; "
          f"{len(os.sched_getaffinity(0))} processors; {arguments.rounds} rounds")
    print("processors: " + ",".join(str(cpu) for cpu in sorted(os.sched_getaffinity(0))))

    from_, to, out = pictures()
    with tempfile.TemporaryDirectory() as folder:
        timing = CTiming(arguments.library, Path(folder))
        effects = list(segue.effects())
        ours = {e: segue.Transition(e, WIDTH, HEIGHT) for e in effects}
        theirs = {e: timing.transition(e) for e in effects}
        middle = {e: ours[e].duration_ms // 2 for e in effects}
        calls = {e: calls_for(python_seconds(ours[e], middle[e], from_, to, out, 3)) for e in effects}
        fade_calls = calls_for(numpy_crossfade_seconds(from_, to, out, 2))
        thread_effects = ["ripple", "flip_black"]
        thread_frames = {e: max(4, calls[e] // 2) for e in thread_effects}

        python, c, one, two = ({e: [] for e in effects} for _ in range(4))
        fade = []
        # The call itself, on pictures so small that drawing costs next to nothing.
        tiny = [np.zeros((8, 8, 4), np.uint8) for _ in range(3)]
        tiny_ours, tiny_theirs = segue.Transition("split", 8, 8), timing.transition("split", 8, 8)
        tiny_python, tiny_c = [], []
        for round_number in range(arguments.rounds):
            for effect in effects:
                t = middle[effect]
                # Which goes first alternates, so that neither always follows the other.
                measures = [
                    lambda: python[effect].append(python_seconds(ours[effect], t, from_, to, out, calls[effect])),
                    lambda: c[effect].append(timing.seconds(theirs[effect], t, from_, to, out, calls[effect])),
                ]
                for measure in measures if round_number % 2 == 0 else reversed(measures):
                    measure()
            for effect in thread_effects:
                one[effect].append(threads_seconds(effect, from_, to, 1, thread_frames[effect]))
                two[effect].append(threads_seconds(effect, from_, to, 2, thread_frames[effect]))
            fade.append(numpy_crossfade_seconds(from_, to, out, fade_calls))
            tiny_python.append(python_seconds(tiny_ours, 500, *tiny, 20000))
            tiny_c.append(timing.seconds(tiny_theirs, 500, *tiny, 20000))
        timing.library.segue_bench_destroy(tiny_theirs)
        for transition in theirs.values():
            timing.library.segue_bench_destroy(transition)

    print("\ndraw_alone with out=, ms a frame: fastest round (median round)\n")
    print("| effect | Python ms | C ms | Python / C |\n|---|---:|---:|---:|")
    for effect in effects:
        (p_fast, p_median), (c_fast, c_median) = summary(python[effect]), summary(c[effect])
        print(f"| {effect} | {p_fast * 1e3:.3f} ({p_median * 1e3:.3f}) | {c_fast * 1e3:.3f} ({c_median * 1e3:.3f}) | "
              f"{p_fast / c_fast:.3f} ({p_median / c_median:.3f}) |")

    print("\nframes a second, Python threads each drawing a transition of its own: fastest round (median round)")
    for effect in thread_effects:
        frames = thread_frames[effect]
        one_fast, one_median = summary(one[effect])
        two_fast, two_median = summary(two[effect])
        print(f"{effect:<11} one thread {frames / one_fast:7.1f} ({frames / one_median:6.1f})   "
              f"two threads {2 * frames / two_fast:7.1f} ({2 * frames / two_median:6.1f})   "
              f"two / one {2 * one_fast / two_fast:5.2f} ({2 * one_median / two_median:4.2f})")

    (p_fast, p_median), (c_fast, c_median) = summary(tiny_python), summary(tiny_c)
    print(f"\nthe call itself (split at 8x8), us a frame: Python {p_fast * 1e6:.2f} ({p_median * 1e6:.2f}), "
          f"C {c_fast * 1e6:.2f} ({c_median * 1e6:.2f})")

    fade_fast, fade_median = summary(fade)
    print(f"\nplain numpy crossfade (float, rounded), ms a frame: {fade_fast * 1e3:.3f} ({fade_median * 1e3:.3f})")


if __name__ == "__main__":
    main()
