#!/usr/bin/env python3
"""Writes a benchmark's figures into their block of docs/benchmarks.md.

    SCRIPT | python3 scripts/write-benchmark-figures.py [--page FILE] [--cpus LIST] NAME

The figures (a Markdown table, or any block of text) are read from standard input and
replace what lies between the page's `<!-- figures: NAME -->` and `<!-- /figures: NAME -->`
lines, followed by one line in italics saying when, where and from what they were measured:
the date (UTC), the processor and the cores the measure ran on (and the taskset pinning,
when it had fewer than the machine), and the commit (with "+ changes" when the work tree
differed from it). Everything outside the block is left byte for byte as it was.
"""

from __future__ import annotations

import argparse
import datetime
import os
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
PAGE = ROOT / "docs" / "benchmarks.md"


def opening(name: str) -> str:
    return f"<!-- figures: {name} -->"


def closing(name: str) -> str:
    return f"<!-- /figures: {name} -->"


def block_names(text: str) -> list[str]:
    prefix, suffix = "<!-- figures: ", " -->"
    return [line[len(prefix):-len(suffix)] for line in text.split("\n")
            if line.startswith(prefix) and line.endswith(suffix)]


def processor_model() -> str:
    try:
        for line in Path("/proc/cpuinfo").read_text(encoding="utf-8", errors="replace").split("\n"):
            key, _, value = line.partition(":")
            if key.strip() in ("model name", "Model", "Hardware") and value.strip():
                return " ".join(value.split())
    except OSError:
        pass
    return os.uname().machine


def cpu_list(cpus: list[int]) -> str:
    """0,1,2,5 as taskset writes it: 0-2,5."""
    ranges: list[str] = []
    cpus = sorted(set(cpus))
    start = previous = cpus[0]
    for cpu in cpus[1:] + [None]:
        if cpu is not None and cpu == previous + 1:
            previous = cpu
            continue
        ranges.append(str(start) if start == previous else f"{start}-{previous}")
        if cpu is not None:
            start = previous = cpu
    return ",".join(ranges)


def parse_cpu_list(text: str) -> list[int]:
    cpus: list[int] = []
    for part in text.split(","):
        first, _, last = part.strip().partition("-")
        cpus.extend(range(int(first), int(last or first) + 1))
    if not cpus:
        raise ValueError("no processors")
    return cpus


def machine(cpus: list[int]) -> str:
    everything = os.cpu_count() or len(cpus)
    cores = f"{len(cpus)} core" + ("" if len(cpus) == 1 else "s")
    if len(cpus) < everything:
        cores += f" of {everything} (taskset -c {cpu_list(cpus)})"
    return f"{processor_model()}, {cores}"


def commit() -> str:
    def git(*arguments: str) -> str:
        return subprocess.run(["git", "-C", str(ROOT), *arguments], capture_output=True, text=True,
                              check=True).stdout.strip()
    try:
        head = git("rev-parse", "--short", "HEAD")
        # The page itself changes as figures are written; what was measured does not.
        changed = git("status", "--porcelain", "--", ".", ":!docs/benchmarks.md")
    except (OSError, subprocess.CalledProcessError):
        return "an unknown commit"
    return head + (" + changes" if changed else "")


def provenance(cpus: list[int]) -> str:
    today = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
    return f"*Measured {today} (UTC) on {machine(cpus)}, at commit {commit()}.*"


def replace_block(text: str, name: str, figures: str, line: str) -> str:
    start, end = opening(name), closing(name)
    lines = text.split("\n")
    if lines.count(start) != 1 or lines.count(end) != 1:
        known = ", ".join(block_names(text)) or "none"
        raise LookupError(f"no single block '{name}' ({start} ... {end}); the page's blocks: {known}")
    first, last = lines.index(start), lines.index(end)
    if last < first:
        raise LookupError(f"the block '{name}' closes before it opens")
    body = figures.strip("\n").split("\n") + ["", line]
    return "\n".join(lines[: first + 1] + body + lines[last:])


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("name", help="the block to write, as its markers name it")
    parser.add_argument("--page", type=Path, default=PAGE, help="the page to write into (default: %(default)s)")
    parser.add_argument("--cpus", help="the processors the figures were measured on, as taskset lists them "
                                       "(default: the ones this process may run on)")
    arguments = parser.parse_args()
    try:
        cpus = parse_cpu_list(arguments.cpus) if arguments.cpus else sorted(os.sched_getaffinity(0))
    except ValueError:
        parser.error(f"--cpus: '{arguments.cpus}' is not a processor list such as 0-3,6")
    figures = sys.stdin.read()
    if not figures.strip():
        print(f"{parser.prog}: no figures on standard input for '{arguments.name}'", file=sys.stderr)
        return 2
    try:
        text = arguments.page.read_text(encoding="utf-8")
        written = replace_block(text, arguments.name, figures, provenance(cpus))
    except OSError as error:
        print(f"{parser.prog}: {arguments.page}: {error.strerror}", file=sys.stderr)
        return 2
    except LookupError as error:
        print(f"{parser.prog}: {arguments.page}: {error}", file=sys.stderr)
        return 2
    scratch = arguments.page.with_name(arguments.page.name + ".new")
    scratch.write_text(written, encoding="utf-8")
    os.replace(scratch, arguments.page)
    print(f"wrote the figures '{arguments.name}' into {arguments.page}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
