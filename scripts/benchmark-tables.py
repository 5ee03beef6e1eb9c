#!/usr/bin/env python3
"""The benchmarks page's table of one block, from the JSON of a run of a program in bench/.

    python3 scripts/benchmark-tables.py BLOCK RUN.json

Prints the Markdown table (nothing when the run holds none of the block's cases). Where a
case ran several repetitions, a cell gives the median of the repetitions beside the
fastest: "median (fastest)" for frame costs, "fastest / median" where the program already
gave both.
"""

from __future__ import annotations

import json
import math
import re
import statistics
import sys
from collections import defaultdict

LIBRARY_SIZES = ["3840x2160", "7680x4320"]
RIPPLE_SIZES = ["1280x720", "1920x1080", "2560x1440", "3200x1800", "3840x2160", "5120x2880", "7680x4320"]


def case_name(name: str) -> str:
    """A case as it was registered, without what the library adds (/manual_time, /min_time:...)."""
    return "/".join(part for part in name.split("/")
                    if part not in ("manual_time", "real_time") and not part.startswith(("min_time:", "repeats:")))


def repetitions(runs: list[dict]) -> dict[str, list[dict]]:
    """Each case's repetitions."""
    cases: dict[str, list[dict]] = defaultdict(list)
    # In the order the program registers them, however the repetitions were shuffled.
    ran = [run for run in runs if run.get("run_type", "iteration") == "iteration" and not run.get("error_occurred")]
    for run in sorted(ran, key=lambda run: (run.get("family_index", 0), run.get("per_family_instance_index", 0))):
        cases[case_name(run["name"])].append(run)
    return cases


def figure(value: float) -> str:
    return f"{value:.3f}" if value < 0.1 else f"{value:.2f}" if value < 10 else f"{value:.1f}"


def median_fastest(runs: list[dict], counter: str, fastest_counter: str | None = None) -> str:
    """The median of the repetitions' counter, and in brackets the fastest (of fastest_counter
    when the program timed a fastest of its own); a repetition whose figure is not finite
    is left out, and said so."""
    measured = [run for run in runs if math.isfinite(run[counter]) and math.isfinite(run[fastest_counter or counter])]
    for run in runs:
        if run not in measured:
            print(f"{run['name']}: {counter} is not a finite figure; left out", file=sys.stderr)
    if not measured:
        return ""
    values = [run[counter] for run in measured]
    if len(measured) == 1 and fastest_counter is None:
        return figure(values[0])
    fastest = min(run[fastest_counter or counter] for run in measured)
    return f"{figure(statistics.median(values))} ({figure(fastest)})"


def markdown(header: list[str], rows: list[list[str]], numeric_from: int = 1) -> str:
    rule = "|" + "".join("---|" if i < numeric_from else "---:|" for i in range(len(header)))
    return "\n".join(["| " + " | ".join(header) + " |", rule] + ["| " + " | ".join(r) + " |" for r in rows]) + "\n"


def library_threads(cases) -> list[int]:
    found = {int(m.group(1)) for name in cases if (m := re.match(r"library/.*/threads:(\d+)$", name))}
    return sorted(found)


def cores_table(cases) -> str:
    """ns per pixel of whole pictures through libsegue, per effect, size and thread count."""
    threads = library_threads(cases)
    columns = [(size, n) for size in LIBRARY_SIZES for n in threads
               if any(name.endswith(f"/{size}@32/threads:{n}") for name in cases)]
    effects = list(dict.fromkeys(name.split("/")[1] for name in cases
                                 if name.startswith("library/") and any(f"/{s}@32/" in name for s in LIBRARY_SIZES)))
    header = ["effect"] + [f"{size}, {n} thread{'' if n == 1 else 's'}" for size, n in columns]
    rows = [[effect] + [median_fastest(cases.get(f"library/{effect}/{size}@32/threads:{n}", []), "ns_per_px")
                        for size, n in columns] for effect in effects]
    rows = [row for row in rows if any(row[1:])]
    return markdown(header, rows) if rows else ""


def ripple_sizes_table(cases, many_cores: bool) -> str:
    """ns per pixel of the ripple over whole pictures, one thread, drawn each way."""
    threads = library_threads(cases)
    if (max(threads, default=1) > 2) != many_cores:
        return ""
    sizes = [size for size in RIPPLE_SIZES if f"ripple/{size}@32" in cases]
    ways = [("wedge by wedge, from copies", ""), ("wedge by wedge, from the pictures", "/from-pictures"),
            ("row by row", "/in-rows")]
    rows = [[label] + [median_fastest(cases.get(f"ripple/{size}@32{suffix}", []), "ns_per_px") for size in sizes]
            for label, suffix in ways]
    if many_cores:
        most = max(threads)
        rows.append([f"through libsegue, {most} threads"] +
                    [median_fastest(cases.get(f"library/ripple/{size}@32/threads:{most}", []), "ns_per_px")
                     for size in sizes])
    return markdown([""] + sizes, rows) if sizes else ""


def slideshows_table(cases) -> str:
    names = {"h264": "H.264", "vp9": "VP9"}
    rows = []
    for name, runs in cases.items():
        parts = name.split("/")
        if parts[0] != "encode" or len(parts) != 3:
            continue
        run = runs[0]
        rows.append([f"{names.get(parts[1], parts[1])} `{parts[2]}`", f"{run['threads']:.0f}", f"{run['fps']:.1f}",
                     f"{run['peak_MB']:.0f} MB", f"{run['psnr_dB']:.1f} dB"])
    return markdown(["encoder, `--preset`", "threads", "frames a second", "peak memory", "PSNR"], rows, 5) if rows else ""


def seconds(run: dict, side: str) -> str:
    return f"{run[side + '_s_min']:.2f} / {run[side + '_s_median']:.2f} s"


def joins_table(cases) -> str:
    rows = []
    for kind, label in (("encode", "whole run"), ("pipeline", "to the encoder")):
        for name, runs in cases.items():
            if not name.startswith(kind + "/") or name.count("/") != 1:
                continue
            run = runs[0]
            # segue's peak is known only where the child's own could be read
            segue_peak = f"{run['segue_peak_MB']:.0f}" if "segue_peak_MB" in run else "?"
            peak = f"{segue_peak} / {run['ffmpeg_peak_MB']:.0f} MB" if kind == "encode" else ""
            rows.append([f"{name.split('/')[1]}, {label}", seconds(run, "segue"), seconds(run, "ffmpeg"),
                         f"{run['ratio_median']:.2f}", peak])
    header = ["join", "segue", "ffmpeg xfade", "segue / ffmpeg", "peak memory, segue / ffmpeg"]
    return markdown(header, rows, 5) if rows else ""


def joins_sound_table(cases) -> str:
    rows = [[name.split("/")[1], seconds(runs[0], "sound"), seconds(runs[0], "mute"), f"{runs[0]['ratio_median']:.2f}",
             f"{runs[0]['sound_peak_MB']:.0f} / {runs[0]['mute_peak_MB']:.0f} MB"]
            for name, runs in cases.items() if name.startswith("sound/") and name.count("/") == 1]
    return markdown(["join", "with the clips' sound", "`--mute`", "sound / mute", "peak memory"], rows, 5) if rows else ""


def alone_table(cases) -> str:
    rows = [[name.split("/")[1], median_fastest(runs, "alone_us"), median_fastest(runs, "in_order_us"),
             median_fastest(runs, "late_alone_us"), median_fastest(runs, "memcpy_us"),
             f"{statistics.median(run['extra_x_memcpy'] for run in runs):.2f}"]
            for name, runs in cases.items() if name.startswith("alone/")]
    header = ["1920x1080@32", "on its own µs", "in order µs", "on its own at 90 % µs", "memcpy µs",
              "(on its own - in order) / memcpy"]
    return markdown(header, rows) if rows else ""


def fades_table(cases) -> str:
    rows = []
    for name, runs in cases.items():
        if not name.startswith(("crossfade/", "fade_black/")):
            continue
        speedup = f"{statistics.median(run['speedup'] for run in runs):.2f}" if "speedup" in runs[0] else ""
        rows.append([name, median_fastest(runs, "frame_us", "frame_fastest_us"),
                     median_fastest(runs, "memcpy_us", "memcpy_fastest_us"),
                     f"{statistics.median(run['x_memcpy'] for run in runs):.2f}", speedup])
    header = ["case", "frame µs", "memcpy µs", "frame / memcpy", "2 threads / 1"]
    return markdown(header, rows) if rows else ""


BLOCKS = {
    "cores": cores_table,
    "ripple-sizes": lambda cases: ripple_sizes_table(cases, many_cores=False),
    "ripple-sizes-many-cores": lambda cases: ripple_sizes_table(cases, many_cores=True),
    "slideshows": slideshows_table,
    "joins": joins_table,
    "joins-sound": joins_sound_table,
    "alone": alone_table,
    "fades": fades_table,
}


def main() -> int:
    if len(sys.argv) != 3 or sys.argv[1] not in BLOCKS:
        print(f"usage: {sys.argv[0]} {{{','.join(BLOCKS)}}} RUN.json", file=sys.stderr)
        return 2
    with open(sys.argv[2], encoding="utf-8") as run:
        cases = repetitions(json.load(run)["benchmarks"])
    sys.stdout.write(BLOCKS[sys.argv[1]](cases))
    return 0


if __name__ == "__main__":
    sys.exit(main())
