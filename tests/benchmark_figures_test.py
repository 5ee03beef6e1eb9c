"""scripts/write-benchmark-figures.py on a scratch copy of docs/benchmarks.md: the block
named takes the figures and a line of where they come from, every byte outside it stays,
and what it cannot write it refuses with a message and exit code 2, the page untouched.

    python3 benchmark_figures_test.py SOURCE_DIR
"""

import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

TABLE = "| effect | frames |\n|---|---:|\n| clock | 7 |\n"
PROVENANCE = re.compile(r"^\*Measured \d{4}-\d\d-\d\d \(UTC\) on .+, \d+ cores?( of \d+ \(taskset -c [0-9,-]+\))?, "
                        r"at commit [0-9a-f]+( \+ changes)?\.\*$")


def run(writer, page, stdin, *arguments):
    return subprocess.run([sys.executable, str(writer), "--page", str(page), *arguments], input=stdin,
                          capture_output=True, text=True)


def split_at_block(text, name):
    start, end = f"<!-- figures: {name} -->\n", f"<!-- /figures: {name} -->\n"
    before, _, rest = text.partition(start)
    inside, _, after = rest.partition(end)
    return before, inside, after


def main(root):
    writer = root / "scripts" / "write-benchmark-figures.py"
    original = (root / "docs" / "benchmarks.md").read_text(encoding="utf-8")
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory() as folder:
        page = Path(folder) / "benchmarks.md"

        # Each block written in turn: its figures and provenance inside, the rest as it was.
        for name in ("cores", "python"):
            shutil.copyfile(root / "docs" / "benchmarks.md", page)
            done = run(writer, page, TABLE, name)
            check(done.returncode == 0, f"{name}: exit {done.returncode}: {done.stderr}")
            written = page.read_text(encoding="utf-8")
            before, inside, after = split_at_block(written, name)
            old_before, _, old_after = split_at_block(original, name)
            check(before == old_before and after == old_after, f"{name}: the page changed outside the block")
            body = inside.split("\n")
            check(inside.startswith(TABLE + "\n"), f"{name}: the block does not open with the table: {inside!r}")
            check(len(body) == 6 and PROVENANCE.match(body[-2]) is not None,
                  f"{name}: no provenance line under the table: {inside!r}")

        # Each problem refused with a message naming it, exit 2, the page untouched.
        refusals = [
            ("an unknown block", TABLE, ["no-such-block"], "no single block 'no-such-block'"),
            ("no figures", "\n  \n", ["cores"], "no figures"),
            ("a processor list that is not one", TABLE, ["--cpus", "two", "cores"], "--cpus"),
        ]
        for what, stdin, arguments, message in refusals:
            shutil.copyfile(root / "docs" / "benchmarks.md", page)
            refused = run(writer, page, stdin, *arguments)
            check(refused.returncode == 2, f"{what}: exit {refused.returncode}, not 2")
            check(message in refused.stderr, f"{what}: the message does not say {message!r}: {refused.stderr!r}")
            check(page.read_text(encoding="utf-8") == original, f"{what}: the page changed")

        # The processors named are the ones the line gives.
        shutil.copyfile(root / "docs" / "benchmarks.md", page)
        run(writer, page, TABLE, "--cpus", "0", "forms")
        _, inside, _ = split_at_block(page.read_text(encoding="utf-8"), "forms")
        check(", 1 core" in inside, f"--cpus 0: the line does not give one core: {inside!r}")

    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1]).resolve()))
