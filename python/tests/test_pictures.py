"""frames() with numpy arrays and Pillow pictures, channel order, byte 3, the table and
the package's own place."""

from __future__ import annotations

import os
import subprocess
import sys
from fractions import Fraction

import numpy as np
import pytest
from PIL import Image

import segue

W, H = 40, 30


def photo(seed, mode="RGB"):
    rng = np.random.default_rng(seed)
    return Image.fromarray(rng.integers(0, 256, (H, W, 3), dtype=np.uint8), "RGB").convert(mode)


def as_rgba(picture):
    return np.asarray(picture.convert("RGBA"))


@pytest.mark.parametrize("fps,duration,times", [(30, 100, [0, 33, 66]), (Fraction(30000, 1001), 100, [0, 33, 66]),
                                                (12.5, 300, [0, 80, 160, 240]), (1, 300, [0])])
def test_frame_times_run_from_0_below_the_duration_then_the_incoming_picture(table, fps, duration, times):
    a, b = (np.asarray(photo(seed).convert("RGBA")) for seed in (1, 2))
    length = next(p.name for p in table["clock"].parameters.values() if p.unit == "ms")
    transition = segue.Transition("clock", W, H, **{length: duration})
    got = list(segue.frames("clock", a, b, fps=fps, **{length: duration}))
    assert len(got) == len(times) + 1
    for frame, t in zip(got, times):
        assert np.array_equal(frame, transition.draw_alone(t, a, b))
    assert np.array_equal(got[-1], b)


@pytest.mark.parametrize("mode_a,mode_b,mode_out", [("RGB", "RGB", "RGB"), ("RGBA", "RGB", "RGBA"),
                                                    ("L", "L", "RGB"), ("L", "RGBA", "RGBA")])
def test_pillow_pictures_give_opaque_pictures_of_the_librarys_frames(mode_a, mode_b, mode_out):
    a, b = photo(3, mode_a), photo(4, mode_b)
    if mode_b == "RGBA":
        b.putalpha(77)
    transition = segue.Transition("ripple", W, H)
    pictures = list(segue.frames("ripple", a, b, fps=4))
    assert len(pictures) == 17
    for index, picture in enumerate(pictures):
        assert isinstance(picture, Image.Image) and picture.mode == mode_out and picture.size == (W, H)
        expected = transition.draw_alone(index * 250, as_rgba(a), as_rgba(b))
        got = np.asarray(picture.convert("RGBA"))
        assert np.array_equal(got[..., :3], expected[..., :3]) and (got[..., 3] == 255).all()
    assert np.array_equal(np.asarray(pictures[-1].convert("RGB")), np.asarray(b.convert("RGB")))


@pytest.mark.parametrize("effect", list(segue.effects()))
def test_channels_0_to_2_may_be_in_either_order(effect):
    rgba = np.random.default_rng(9).integers(0, 256, (H, W, 4), dtype=np.uint8)
    other = np.random.default_rng(10).integers(0, 256, (H, W, 4), dtype=np.uint8)
    bgra, other_bgra = (np.ascontiguousarray(p[..., [2, 1, 0, 3]]) for p in (rgba, other))
    transition = segue.Transition(effect, W, H)
    for t in range(0, transition.duration_ms, transition.duration_ms // 5):
        from_rgba = transition.draw_alone(t, rgba, other)
        from_bgra = transition.draw_alone(t, bgra, other_bgra)
        assert np.array_equal(from_rgba[..., [2, 1, 0, 3]], from_bgra)


def test_bytes_and_words_are_the_same_pixels():
    a, b = (np.random.default_rng(s).integers(0, 256, (H, W, 4), dtype=np.uint8) for s in (1, 2))
    transition = segue.Transition("flip_white", W, H)
    words = transition.draw_alone(300, a.view(np.uint32)[..., 0], b.view(np.uint32)[..., 0])
    assert words.dtype == np.uint32 and words.shape == (H, W)
    assert np.array_equal(words.view(np.uint8).reshape(H, W, 4), transition.draw_alone(300, a, b))


def test_16_bit_frames_round_trip_as_uint16(tmp_path):
    a, b = (np.random.default_rng(s).integers(0, 65536, (H, W), dtype=np.uint16) for s in (1, 2))
    got = list(segue.frames("split", a, b, fps=10))
    assert all(frame.dtype == np.uint16 and frame.shape == (H, W) for frame in got)
    assert np.array_equal(got[-1], b) and not np.array_equal(got[5], a)


# Byte 3 of a frame, as Transition's documentation says: per effect, the values it takes
# when from_'s is 11, to's 22 and the work buffer's 33, in order and on their own.
BYTE_3 = {
    "flip_black": {"in order": {0, 11, 22}, "alone": {0, 11, 22}},
    "flip_white": {"in order": {255, 11, 22}, "alone": {255, 11, 22}},
    "ripple": {"in order": {33}, "alone": {11}},
    "clock": {"in order": {33, 22}, "alone": {11, 22}},
    "split": {"in order": {33, 11, 22}, "alone": {11, 22}},
    "crossfade": {"in order": {33}, "alone": {11}},
    "fade_black": {"in order": {33}, "alone": {11}},
}


@pytest.mark.parametrize("effect", list(BYTE_3))
def test_byte_3_is_filled_copied_or_kept_as_documented(effect):
    assert set(BYTE_3) == set(segue.effects())
    rng = np.random.default_rng(4)
    a, b = (rng.integers(0, 256, (H, W, 4), dtype=np.uint8) for _ in range(2))
    a[..., 3], b[..., 3] = 11, 22
    work = a.copy()
    work[..., 3] = 33
    transition = segue.Transition(effect, W, H)
    seen = {"in order": set(), "alone": set()}
    for t in range(0, transition.duration_ms, 40):
        transition.draw(t, a, b, work)
        seen["in order"].update(np.unique(work[..., 3]).tolist())
        seen["alone"].update(np.unique(transition.draw_alone(t, a, b)[..., 3]).tolist())
    assert seen == BYTE_3[effect]
    assert (transition.draw_alone(transition.duration_ms, a, b)[..., 3] == 22).all()
    transition.finish(b, work)
    assert (work[..., 3] == 22).all()


def documented_parameters(doc):
    """{(effect, parameter): its line} from the table in a docstring."""
    lines, effect = {}, None
    for line in doc.splitlines():
        if line and not line.startswith(" ") and ":" in line:
            effect = line.split(":")[0]
        elif line.startswith("    ") and ":" in line:
            lines[(effect, line.split(":")[0].strip())] = line
    return lines


def test_the_table_and_the_documentation_agree(table, c_library):
    assert list(table) == [e.name for e in table.values()] and len(table) == c_library.segue_effect_count()
    assert table.easings[0] == "linear"
    for doc in (segue.Transition.__doc__, segue.frames.__doc__):
        documented = documented_parameters(doc)
        for effect in table.values():
            assert f"{effect.name}: {effect.description}" in doc
            for parameter in effect.parameters.values():
                line = documented[(effect.name, parameter.name)]
                assert parameter.minimum <= parameter.maximum
                assert f"{parameter.minimum} to {parameter.maximum}" in line or "flag" in line
                assert parameter.unit in line and f"default {parameter.default_text}" in line
    for curve in table.easings:
        assert curve in segue.Transition.__doc__
        assert segue.Transition("clock", 8, 8, easing=curve).easing == curve


def test_the_package_comes_from_the_installed_wheel():
    assert sys.prefix != sys.base_prefix, "the tests run in a venv"
    assert os.path.realpath(segue.__file__).startswith(os.path.realpath(sys.prefix))
    here = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    assert not os.path.realpath(segue.__file__).startswith(here)
    package = os.path.dirname(segue.__file__)
    assert {"py.typed", "_segue.pyi"} <= set(os.listdir(package))


def test_libsegue_is_linked_in_statically():
    dynamic = subprocess.run(["readelf", "-d", segue._segue.__file__], check=True, capture_output=True,
                             text=True).stdout
    assert "libsegue" not in dynamic
    symbols = subprocess.run(["nm", "-D", "--defined-only", segue._segue.__file__], check=True,
                             capture_output=True, text=True).stdout
    assert "segue_transition_create" not in symbols  # the library's symbols stay inside
