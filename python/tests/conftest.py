"""Pictures for the tests: random bytes in buffers of a chosen pitch, padding included, seen
as the arrays the package takes; and the C library (segue_c) to hold frames to."""

from __future__ import annotations

import os

import numpy as np
import pytest

import segue_c

# How a picture's pixels are held, as the package takes them.
KINDS = {
    "rgba8": (32, np.uint8),   # (H, W, 4) bytes
    "word32": (32, np.uint32),  # (H, W) words
    "rgb565": (16, np.uint16),  # (H, W) words
}


def closest_pitch(width: int, bpp: int) -> int:
    return (width * bpp // 8 + 3) // 4 * 4


def picture(kind: str, width: int, height: int, pitch: int, seed: int) -> np.ndarray:
    """A picture of random bytes whose rows are `pitch` bytes apart, its padding random too:
    a view into a bytes buffer (`.base`) that holds the padding."""
    bpp, dtype = KINDS[kind]
    buffer = np.random.default_rng(seed).integers(0, 256, pitch * height, dtype=np.uint8)
    shape = (height, width, 4) if dtype == np.uint8 else (height, width)
    strides = (pitch, 4, 1) if dtype == np.uint8 else (pitch, bpp // 8)
    return np.ndarray(shape, dtype, buffer=buffer, strides=strides)


def whole_buffer(array: np.ndarray) -> np.ndarray:
    """Every byte of the buffer that `picture` made the array from, padding included."""
    return array.base if isinstance(array.base, np.ndarray) and array.base.dtype == np.uint8 else array


@pytest.fixture(scope="session")
def c_library():
    return segue_c.load()


@pytest.fixture(scope="session")
def table():
    import segue

    return segue.effects()


def copy_of(array: np.ndarray) -> np.ndarray:
    """A copy that keeps the array's pitch (numpy's copy() closes the rows up)."""
    return np.ndarray(array.shape, array.dtype, buffer=whole_buffer(array).copy(), strides=array.strides)
