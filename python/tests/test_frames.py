"""The package's frames are the C library's, byte for byte: every effect, 16 and 32 bits,
two sizes, rows as close as they go and padded, in order and on their own."""

from __future__ import annotations

import itertools

import numpy as np
import pytest

import segue
from conftest import KINDS, closest_pitch, picture, whole_buffer
from segue_c import CTransition

EFFECTS = list(segue.effects())
SIZES = [(37, 23), (96, 64)]
PADDING = [0, 24]  # bytes past the closest pitch


def frame_times(duration_ms: int) -> list[int]:
    """Early to late: the start, through the transition, its end and past it."""
    return sorted({0, 1, duration_ms // 7, duration_ms // 3, duration_ms // 2, 2 * duration_ms // 3,
                   max(duration_ms - 1, 0), duration_ms, duration_ms + 100})


def pictures(kind: str, width: int, height: int, padding: int):
    bpp = KINDS[kind][0]
    pitch = closest_pitch(width, bpp) + padding
    return pitch, [picture(kind, width, height, pitch, seed) for seed in (1, 2, 3)]


CASES = list(itertools.product(EFFECTS, KINDS, SIZES, PADDING))


@pytest.mark.parametrize("effect,kind,size,padding", CASES, ids=lambda v: str(v))
def test_in_order_frames_equal_the_c_librarys(c_library, effect, kind, size, padding):
    width, height = size
    pitch, (from_, to, work) = pictures(kind, width, height, padding)
    c_work = whole_buffer(work).copy()
    c_from, c_to = whole_buffer(from_).copy(), whole_buffer(to).copy()
    ours = segue.Transition(effect, width, height, bpp=KINDS[kind][0])
    theirs = CTransition(c_library, effect, width, height, KINDS[kind][0], pitch)
    for t in frame_times(ours.duration_ms):
        ours.draw(t, from_, to, work)
        theirs.draw(t, c_from, c_to, c_work)
        assert np.array_equal(whole_buffer(work), c_work), f"frame at {t} ms"
    ours.finish(to, work)
    theirs.finish(c_to, c_work)
    assert np.array_equal(whole_buffer(work), c_work), "the finish"
    assert np.array_equal(whole_buffer(from_), c_from) and np.array_equal(whole_buffer(to), c_to)


@pytest.mark.parametrize("effect,kind,size,padding", CASES, ids=lambda v: str(v))
def test_frames_alone_equal_the_c_librarys(c_library, effect, kind, size, padding):
    width, height = size
    pitch, (from_, to, out) = pictures(kind, width, height, padding)
    c_out = whole_buffer(out).copy()
    ours = segue.Transition(effect, width, height, bpp=KINDS[kind][0])
    theirs = CTransition(c_library, effect, width, height, KINDS[kind][0], pitch)
    for t in reversed(frame_times(ours.duration_ms)):  # out of order, as editors seek
        assert ours.draw_alone(t, from_, to, out=out) is out
        theirs.draw_alone(t, whole_buffer(from_), whole_buffer(to), c_out)
        assert np.array_equal(whole_buffer(out), c_out), f"frame at {t} ms"
        made = ours.draw_alone(t, from_, to)
        assert made.dtype == from_.dtype and made.strides == from_.strides and np.array_equal(made, out)


@pytest.mark.parametrize("effect", EFFECTS)
def test_eased_frames_equal_the_c_librarys(c_library, effect):
    width, height = SIZES[1]
    pitch, (from_, to, work) = pictures("rgba8", width, height, 8)
    ours = segue.Transition(effect, width, height, easing="ease-in-out")
    theirs = CTransition(c_library, effect, width, height, 32, pitch, easing="ease-in-out")
    c_work = whole_buffer(work).copy()
    assert ours.easing == "ease-in-out"
    for t in frame_times(ours.duration_ms):
        ours.draw(t, from_, to, work)
        theirs.draw(t, whole_buffer(from_), whole_buffer(to), c_work)
        assert np.array_equal(whole_buffer(work), c_work), f"frame at {t} ms"


def test_parameters_of_the_table_reach_the_library(c_library, table):
    """Each parameter set to a value of its range (its minimum, or the least above it that
    leaves a rectangle) draws the C library's frames for it."""
    width, height = SIZES[1]
    pitch, (from_, to, out) = pictures("rgba8", width, height, 0)
    for effect in table.values():
        for parameter in effect.parameters.values():
            value = max(parameter.minimum, min(parameter.maximum, parameter.minimum + 7))
            ours = segue.Transition(effect.name, width, height, **{parameter.name: value})
            theirs = CTransition(c_library, effect.name, width, height, 32, pitch, **{parameter.name: value})
            c_out = out.copy()
            for t in (ours.duration_ms // 3, ours.duration_ms // 2):
                ours.draw_alone(t, from_, to, out)
                theirs.draw_alone(t, from_, to, c_out)
                assert np.array_equal(out, c_out), f"{effect.name} {parameter.name}={value} at {t} ms"
