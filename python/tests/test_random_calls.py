"""The random calls of random_calls.py, each property in a child interpreter of its own, so
that a crash (a signal, a sanitizer's report) fails its test rather than ending pytest."""

from __future__ import annotations

import os
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
PROPERTIES = ["transitions", "frames_alone", "frames_in_order", "frames_of_pictures", "frames_of_arrays"]


@pytest.mark.parametrize("name", PROPERTIES)
def test_random_calls(name):
    program = f"import sys; sys.path.insert(0, {HERE!r}); import random_calls; random_calls.{name}()"
    run = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, f"exit status {run.returncode}\n{run.stdout}\n{run.stderr}"
