"""The type stubs agree with the extension, and type-check the package and its examples."""

from __future__ import annotations

import subprocess
import sys

import segue
from test_readme import EXAMPLES


def mypy(*arguments: str, cwd=None) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, "-m", "mypy", "--strict", "--ignore-missing-imports",
                           "--no-incremental", *arguments], capture_output=True, text=True, cwd=cwd)


def test_the_stubs_agree_with_the_extension(tmp_path):
    # pybind11 makes its classes with a metaclass of its own, which no stub spells.
    allowlist = tmp_path / "allowlist.txt"
    allowlist.write_text("segue._segue.Transition\n")
    checked = subprocess.run([sys.executable, "-m", "mypy.stubtest", "segue._segue", "--allowlist", str(allowlist)],
                             capture_output=True, text=True)
    assert checked.returncode == 0, checked.stdout + checked.stderr


def test_the_package_type_checks():
    checked = mypy("-p", "segue")
    assert checked.returncode == 0, checked.stdout


def test_the_examples_type_check(tmp_path):
    for index, example in enumerate(EXAMPLES):
        (tmp_path / f"example_{index}.py").write_text(example)
    checked = mypy(*sorted(str(path) for path in tmp_path.glob("*.py")), cwd=tmp_path)
    assert checked.returncode == 0, checked.stdout
    assert segue.Transition.__module__ == "segue._segue"
