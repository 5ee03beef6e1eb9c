"""Arrays of random layouts (dtypes, shapes, pitches, offsets, rows forwards, backwards,
overlapping, read-only): each call either draws the library's frame into exactly the
array's own pixels, or is refused with TypeError or ValueError and writes nothing at all."""

from __future__ import annotations

import numpy as np
import pytest

import segue

W, H = 13, 7
GUARD = 512  # bytes of the buffer before and after the array's reach
DTYPES = {32: [np.uint8, np.uint32, np.uint16, np.float32, np.int32, np.dtype(">u4")],
          16: [np.uint16, np.uint8, np.int16, np.dtype(">u2")]}


def random_layout(rng, bpp):
    dtype = np.dtype(DTYPES[bpp][rng.integers(len(DTYPES[bpp]))])
    row = W * bpp // 8
    pitch = int(rng.choice([row, row + 2, row + 4, row + 64, row - 4, 0, -row, -(row + 4), 2 * row]))
    channels = 4 if dtype.itemsize == 1 and bpp == 32 else None
    if rng.random() < 0.1:
        channels = int(rng.choice([3, 5])) if channels else 2
    width = W + int(rng.choice([0, 0, 0, 0, 1, -1]))
    pixel = dtype.itemsize * (channels or 1)
    column = int(rng.choice([pixel] * 6 + [2 * pixel, -pixel]))
    shape = (H, width) + ((channels,) if channels else ())
    strides = (pitch, column) + ((dtype.itemsize,) if channels else ())
    offset = GUARD + int(rng.choice([0, 0, 0, 1, 2, 4]))
    writeable = rng.random() > 0.1
    return dtype, shape, strides, offset, writeable


def array_in(buffer, layout):
    dtype, shape, strides, offset, writeable = layout
    array = np.ndarray(shape, dtype, buffer=buffer, offset=offset, strides=strides)
    array.setflags(write=writeable)
    return array


def pixel_bytes(buffer, layout):
    """The bytes of each pixel of the layout, (H, W, bytes of a pixel), over the buffer."""
    dtype, shape, strides, offset, _ = layout
    pixel = dtype.itemsize * (shape[2] if len(shape) == 3 else 1)
    return np.ndarray(shape[:2] + (pixel,), np.uint8, buffer=buffer, offset=offset, strides=strides[:2] + (1,))


@pytest.mark.parametrize("bpp", [32, 16])
def test_random_layouts_draw_inside_the_array_or_are_refused(bpp):
    rng = np.random.default_rng(2027 + bpp)
    transition = segue.Transition("split", W, H, bpp=bpp)
    word = np.uint32 if bpp == 32 else np.uint16
    pictures = [rng.integers(0, np.iinfo(word).max, (H, W), dtype=word) for _ in range(2)]
    padded = [np.zeros((H, W + 3), word)[:, :W] for _ in range(3)]  # rows a multiple of 4 bytes apart
    for picture, copy in zip(pictures, padded):
        copy[...] = picture
    expected = transition.draw_alone(600, padded[0], padded[1], padded[2]).view(np.uint8).reshape(H, W, -1)
    drawn = refused = 0
    for _ in range(2000):
        layout = random_layout(rng, bpp)
        size = 2 * GUARD + 2 * H * (W * 4 + 64)
        buffers = [rng.integers(0, 256, size, dtype=np.uint8) for _ in range(3)]
        try:
            from_, to, out = (array_in(buffer, layout) for buffer in buffers)
        except ValueError:
            continue  # a layout numpy itself does not make
        if from_.shape[:2] == (H, W) and pixel_bytes(buffers[0], layout).shape[2] == bpp // 8:
            for buffer, picture in zip(buffers, pictures):
                pixel_bytes(buffer, layout)[...] = picture.view(np.uint8).reshape(H, W, -1)
        before = buffers[2].copy()
        try:
            transition.draw_alone(600, from_, to, out)
        except (TypeError, ValueError):
            refused += 1
            assert np.array_equal(buffers[2], before), f"a refused call wrote: {layout}"
            continue
        drawn += 1
        assert np.array_equal(pixel_bytes(buffers[2], layout), expected), layout
        restored = buffers[2].copy()
        pixel_bytes(restored, layout)[...] = pixel_bytes(before, layout)
        assert np.array_equal(restored, before), f"bytes outside the array were written: {layout}"
    assert drawn > 25 and refused > 1000, (drawn, refused)
