"""The examples of the package's page, python/README.md, run as they are written, each in a
folder of its own that holds two photos, first.jpg and second.jpg, of different sizes."""

from __future__ import annotations

import os
import re
import subprocess
import sys
from pathlib import Path

import av
import numpy as np
import pytest
from PIL import Image

import segue


def python_examples() -> list[str]:
    page = Path(os.environ["SEGUE_PYTHON_README"]).read_text(encoding="utf-8")
    return re.findall(r"^```python\n(.*?)^```", page, re.S | re.M)


EXAMPLES = python_examples()


def test_the_page_has_its_examples():
    assert len(EXAMPLES) == 3
    assert any("import av" in example for example in EXAMPLES)
    assert any("Image.fromarray" in example for example in EXAMPLES)


EXIF_ORIENTATION = 0x0112


def run_example(code: str, folder: Path, first_orientation: int = 1) -> None:
    rng = np.random.default_rng(17)
    exif = Image.Exif()
    exif[EXIF_ORIENTATION] = first_orientation
    Image.fromarray(rng.integers(0, 256, (900, 1200, 3), dtype=np.uint8)).save(folder / "first.jpg", exif=exif)
    Image.fromarray(rng.integers(0, 256, (480, 640, 3), dtype=np.uint8)).save(folder / "second.jpg")
    (folder / "example.py").write_text(code, encoding="utf-8")
    subprocess.run([sys.executable, "example.py"], cwd=folder, check=True, timeout=600)


@pytest.mark.parametrize("index", range(len(EXAMPLES)))
def test_an_example_runs(index, tmp_path):
    run_example(EXAMPLES[index], tmp_path)
    if (tmp_path / "transition.mp4").exists():
        with av.open(str(tmp_path / "transition.mp4")) as video:
            frames = list(video.decode(video=0))
        clock = segue.Transition("clock", 1280, 720)
        assert len(frames) == len(range(0, clock.duration_ms * 30, 1000)) + 1
        assert (frames[0].width, frames[0].height) == (1280, 720)
    if (tmp_path / "ripple-1800ms.png").exists():
        frame = Image.open(tmp_path / "ripple-1800ms.png")
        assert frame.size == (1200, 900) and frame.mode == "RGBA"


def test_the_pillow_example_shows_a_turned_photo_upright(tmp_path):
    """A photo whose Exif orientation turns it a quarter round is drawn at its upright size,
    with the other photo fitted to it."""
    example = next(example for example in EXAMPLES if "Image.fromarray" in example)
    run_example(example, tmp_path, first_orientation=6)
    assert Image.open(tmp_path / "ripple-1800ms.png").size == (900, 1200)


def test_the_front_doors_example_writes_every_frame(tmp_path):
    """The repository's README has one Python example, on two PNGs of one size (one of them
    with a palette): it saves each frame of the clock, the incoming picture last."""
    readme = Path(os.environ["SEGUE_README"]).read_text(encoding="utf-8")
    examples = re.findall(r"^```python\n(.*?)^```", readme, re.S | re.M)
    assert len(examples) == 1
    rng = np.random.default_rng(5)
    Image.fromarray(rng.integers(0, 256, (48, 64, 3), dtype=np.uint8)).convert("P").save(tmp_path / "first.png")
    second = Image.fromarray(rng.integers(0, 256, (48, 64, 3), dtype=np.uint8))
    second.save(tmp_path / "second.png")
    (tmp_path / "example.py").write_text(examples[0], encoding="utf-8")
    subprocess.run([sys.executable, "example.py"], cwd=tmp_path, check=True, timeout=600)
    written = sorted(tmp_path.glob("clock-*.png"))
    clock = segue.Transition("clock", 64, 48)
    assert len(written) == len(range(0, clock.duration_ms * 30, 1000)) + 1
    assert np.array_equal(np.asarray(Image.open(written[-1])), np.asarray(second))
