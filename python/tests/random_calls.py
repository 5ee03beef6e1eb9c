"""Random calls of the package, as hypothesis draws them: Transition's arguments, arrays of
every dtype, shape, stride, offset and flag for draw, draw_alone and finish, and Pillow
pictures of every mode for frames(). A call the package takes gives the C library's bytes
(segue_c, on the same pitch and the same bytes), every byte of each buffer compared; one it
refuses raises SegueError (with the C library's own status for the same call), ValueError
or TypeError, with a message, and writes nothing.

Each property is run in a child interpreter by test_random_calls.py, so that a crash is a
failed test; the seed and the number of examples come from PROPERTY_SEED and
PROPERTY_EXAMPLES.
"""

from __future__ import annotations

import ctypes
import fractions
import math
import os
from dataclasses import dataclass
from typing import Any

import numpy as np
from hypothesis import HealthCheck, given, seed, settings
from hypothesis import strategies as st

import segue
import segue_c
from segue import SegueError

SEED = int(os.environ.get("PROPERTY_SEED", "20270104"))
EXAMPLES = int(os.environ.get("PROPERTY_EXAMPLES", "1000"))
TABLE = segue.effects()
EFFECTS = list(TABLE)
C = segue_c.load(os.environ["SEGUE_C_LIBRARY"])
C.segue_transition_set_threads.restype = ctypes.c_int
C.segue_transition_set_threads.argtypes = [ctypes.c_void_p, ctypes.c_uint32]


def bounded(examples: int = EXAMPLES):
    """A fixed seed, a bounded number of examples, no example database, no deadline."""

    def apply(test):
        test = settings(max_examples=examples, deadline=None, database=None, print_blob=True,
                        suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large,
                                               HealthCheck.filter_too_much])(test)
        return seed(SEED)(test)

    return apply


def refused(call) -> BaseException | None:
    """What the call raised, which must be one of the package's kinds with a message."""
    try:
        call()
    except (SegueError, ValueError, TypeError) as error:
        assert str(error), f"{type(error).__name__} without a message"
        if isinstance(error, SegueError):
            assert error.status != segue.Status.OK, str(error)
        return error
    return None


# ---- Transition's arguments --------------------------------------------------------------

INT64 = 2**63


def values_about(parameter: segue.Parameter):
    return st.one_of(
        st.integers(parameter.minimum - 2, min(parameter.minimum + 40, parameter.maximum + 2)),
        st.integers(max(parameter.maximum - 40, parameter.minimum - 2), parameter.maximum + 2),
        st.booleans(),
        st.integers(-4 * INT64, 4 * INT64),
        st.sampled_from([2.5, "7", None, 1e300]),
    )


text = st.text(st.characters(blacklist_categories=("Cs",)), max_size=12)


@st.composite
def keyword_parameters(draw, effect: str | None) -> dict[str, Any]:
    own = list(TABLE[effect].parameters.values()) if effect in TABLE else []
    chosen = draw(st.lists(st.sampled_from(own), unique_by=lambda p: p.name)) if own else []
    parameters = {p.name: draw(values_about(p)) for p in chosen}
    if draw(st.integers(0, 7)) == 0:
        name = draw(st.one_of(text, st.sampled_from([p.name + "\0" for p in own] or ["\0"])))
        if name not in ("bpp", "easing", "threads"):
            parameters[name] = draw(st.integers(-5, 5000))
    return parameters


whole_or_not = st.sampled_from([-1, 2**32, 2**64, True, 8.0, "8", None, 1j])
sizes = st.one_of(st.integers(0, 40), st.integers(0, 20000), whole_or_not)
curves = st.one_of(
    st.sampled_from(list(TABLE.easings)),
    st.builds(lambda p: "cubic-bezier({}, {}, {}, {})".format(*p), st.lists(st.integers(-5, 15).map(lambda n: n / 10),
                                                                               min_size=4, max_size=4)),
    st.builds(lambda n, jump: f"steps({n}{jump})", st.integers(-1, 6),
              st.sampled_from(["", ", jump-none", ", jump-both", ", start", ", middle"])),
    text, st.sampled_from([None, 3, b"ease", "ease\0x"]),
)


@st.composite
def transition_arguments(draw):
    effect = draw(st.one_of(st.sampled_from(EFFECTS), st.sampled_from([e + "\0x" for e in EFFECTS]), text,
                            st.sampled_from([0, None, b"clock"])))
    keywords: dict[str, Any] = dict(bpp=draw(st.one_of(st.sampled_from([32, 16]), st.integers(-1, 64), whole_or_not)),
                                    easing=draw(curves), threads=draw(st.one_of(
                                        st.integers(0, segue.MAX_THREADS + 2), whole_or_not)))
    keywords.update(draw(keyword_parameters(effect if isinstance(effect, str) else None)))
    return effect, draw(sizes), draw(sizes), keywords


def c_status_of_transition(effect: str, width: int, height: int, keywords: dict[str, Any]) -> int:
    """The C library's first refusal of the same transition (0 for none), by the package's
    rows as close as they go."""
    number = ctypes.c_int()
    params = ctypes.create_string_buffer(segue_c._PARAMS_BYTES)
    status = C.segue_effect_find(effect.encode(), ctypes.byref(number))
    status = status or C.segue_params_default(number.value, width, height, params)
    for name, value in keywords.items():
        if name not in ("bpp", "easing", "threads") and status == 0:
            status = C.segue_params_set(params, name.encode(), max(-INT64, min(INT64 - 1, int(value))))
    if status:
        return status
    bpp = keywords["bpp"]
    pitch = (width * (bpp // 8) + 3) // 4 * 4
    handle = ctypes.c_void_p()
    format_ = segue_c.Format(width, height, bpp, pitch)
    status = C.segue_transition_create(params, ctypes.byref(format_), ctypes.byref(handle))
    if status:
        return status
    easing = keywords["easing"]
    status = C.segue_transition_set_easing(handle, "linear".encode() if easing is None else easing.encode())
    status = status or C.segue_transition_set_threads(handle, keywords["threads"])
    C.segue_transition_destroy(handle)
    return status


@bounded()
@given(transition_arguments())
def transitions(arguments) -> None:
    effect, width, height, keywords = arguments
    made: list[segue.Transition] = []
    error = refused(lambda: made.append(segue.Transition(effect, width, height, **keywords)))
    if made:
        with made[0] as transition:
            assert (transition.effect, transition.width, transition.height) == (effect, width, height)
    texts = [effect, keywords["easing"], *keywords]
    if any(isinstance(t, str) and "\0" in t for t in texts):
        # C's strings end at a NUL: no name or curve holds one.
        assert error is not None, f"{texts} were taken, NUL and all"
        return
    if isinstance(error, SegueError):
        assert error.status == c_status_of_transition(effect, width, height, keywords), str(error)
    if error is None:
        assert c_status_of_transition(effect, width, height, keywords) == 0


# ---- Arrays ------------------------------------------------------------------------------

PILLOW_MODES = ["1", "L", "P", "RGB", "RGBA", "CMYK", "YCbCr", "LAB", "HSV", "I", "F", "LA", "PA", "RGBX", "RGBa",
                "La", "I;16"]
modes = st.one_of(st.sampled_from(["RGB", "RGBA", "L"]), st.sampled_from(PILLOW_MODES))

GUARD = 64

ODD_DTYPES = [np.uint8, np.uint16, np.uint32, np.uint64, np.int8, np.int16, np.int32, np.float32, np.float64,
              np.bool_, np.dtype(">u2"), np.dtype(">u4"), np.dtype([("a", np.uint8), ("b", np.uint8)]),
              np.complex64]


@dataclass(frozen=True)
class Layout:
    """How an array lies in a buffer of its own: what its pixels are made of, its shape,
    strides and offset, whether it may be written, and whether the package takes it."""

    dtype: np.dtype
    shape: tuple[int, ...]
    strides: tuple[int, ...]
    offset: int
    writeable: bool
    taken: bool

    def buffer_size(self) -> int:
        return self.offset + max(self.reach()[1], 0) + GUARD

    def reach(self) -> tuple[int, int]:
        """The lowest and one past the highest byte from the array's start."""
        if 0 in self.shape:
            return 0, 0
        low = sum(min(0, (n - 1) * s) for n, s in zip(self.shape, self.strides))
        high = sum(max(0, (n - 1) * s) for n, s in zip(self.shape, self.strides)) + self.dtype.itemsize
        return low, high

    def array_in(self, buffer: np.ndarray) -> np.ndarray:
        array = np.ndarray(self.shape, self.dtype, buffer=buffer, offset=self.offset, strides=self.strides)
        array.setflags(write=self.writeable)
        return array


def taken_together(layouts: list[Layout]) -> bool:
    """Whether the package takes the arrays of the layouts in one call: each by itself, and
    all of one pitch."""
    return all(layout.taken and layout.writeable for layout in layouts) and len({l.strides[0] for l in layouts}) == 1


def closest_pitch(width: int, bpp: int) -> int:
    return (width * bpp // 8 + 3) // 4 * 4


@st.composite
def taken_layouts(draw, width: int, height: int, bpp: int, padding: int, writeable: bool) -> Layout:
    """An array the package takes: rows `padding` bytes past the closest pitch."""
    pitch = closest_pitch(width, bpp) + padding
    bytes_ = bpp == 32 and draw(st.booleans())
    dtype = np.dtype(np.uint8 if bytes_ else (np.uint32 if bpp == 32 else np.uint16))
    shape = (height, width, 4) if bytes_ else (height, width)
    strides = (pitch, 4, 1) if bytes_ else (pitch, bpp // 8)
    return Layout(dtype, shape, strides, GUARD + 4 * draw(st.integers(0, 3)), writeable, True)


@st.composite
def any_layouts(draw, width: int, height: int, bpp: int) -> Layout:
    """An array of any dtype, shape, strides and offset, most of them near what is taken."""
    dtype = np.dtype(draw(st.sampled_from(ODD_DTYPES)))
    item = dtype.itemsize
    channels = draw(st.sampled_from([None, None, 4, 4, 1, 3, 5]))
    shape = [draw(st.sampled_from([height, height, height, height + 1, max(height - 1, 0), 0, 1])),
             draw(st.sampled_from([width, width, width, width + 1, max(width - 1, 0), 0, 1]))]
    pixel = item * (channels or 1)
    row = shape[1] * pixel
    strides = [draw(st.sampled_from([row, row + 4, row + 2, row + 1, closest_pitch(width, bpp), 0, -row, -(row + 4),
                                     2 * row + 4])),
               draw(st.sampled_from([pixel, pixel, pixel, 2 * pixel, -pixel, 0]))]
    if channels is not None:
        shape.append(channels)
        strides.append(draw(st.sampled_from([item, item, item, -item, 0])))
    if draw(st.integers(0, 9)) == 0:  # one axis too few or too many
        shape, strides = (shape[:1], strides[:1]) if draw(st.booleans()) else (shape + [1], strides + [item])
    layout = Layout(dtype, tuple(shape), tuple(strides), 0, draw(st.integers(0, 9)) > 0, False)
    low = layout.reach()[0]
    return Layout(dtype, layout.shape, layout.strides, GUARD - low + draw(st.sampled_from([0, 0, 0, 1, 2, 4])),
                  layout.writeable, False)


def buffers_of(layouts: list[Layout], data) -> list[np.ndarray]:
    """A buffer of random bytes for each layout (from a drawn seed: the examples' own bytes
    are too few for pictures)."""
    rng = np.random.default_rng(data.draw(st.integers(0, 2**32 - 1), label="bytes"))
    return [rng.integers(0, 256, layout.buffer_size(), dtype=np.uint8) for layout in layouts]


@st.composite
def picture_cases(draw):
    """An effect of the table, a small size, bits a pixel, and layouts for from_, to and
    the frame's buffer: the three taken ones of one pitch, or any three."""
    effect = draw(st.sampled_from(EFFECTS))
    width, height = draw(st.integers(0, 9)), draw(st.integers(0, 7))
    bpp = draw(st.sampled_from([32, 16]))
    if draw(st.booleans()):
        padding = draw(st.sampled_from([0, 4, 12]))
        layouts = [draw(taken_layouts(width, height, bpp, padding, writeable=True)) for _ in range(3)]
        if draw(st.integers(0, 5)) == 0:  # the frame's buffer is from_ itself
            layouts[2] = layouts[0]
    else:
        padding, writeable = draw(st.sampled_from([0, 4])), draw(st.booleans())
        either = st.one_of(any_layouts(width, height, bpp), taken_layouts(width, height, bpp, padding, writeable))
        layouts = [draw(either) for _ in range(3)]
        if draw(st.integers(0, 5)) == 0:  # the frame's buffer is from_ itself
            layouts[2] = layouts[0]
    return effect, width, height, bpp, layouts


def pitch_of(array: np.ndarray, width: int, height: int, bpp: int) -> int:
    """The pitch the package hands the library for an array it takes."""
    return array.strides[0] if height > 1 and width > 0 else closest_pitch(width, bpp)


def c_transition(effect: str, width: int, height: int, bpp: int, pitch: int) -> tuple[int, ctypes.c_void_p]:
    number = ctypes.c_int()
    params = ctypes.create_string_buffer(segue_c._PARAMS_BYTES)
    assert C.segue_effect_find(effect.encode(), ctypes.byref(number)) == 0
    assert C.segue_params_default(number.value, width, height, params) == 0
    handle = ctypes.c_void_p()
    status = C.segue_transition_create(params, ctypes.byref(segue_c.Format(width, height, bpp, pitch)),
                                       ctypes.byref(handle))
    return status, handle


def same_arrays(layouts: list[Layout], buffers: list[np.ndarray]) -> list[np.ndarray]:
    """The arrays of the layouts over the buffers; a layout that is the first one's again is
    the first array itself."""
    arrays = [layout.array_in(buffer) for layout, buffer in zip(layouts, buffers)]
    return [arrays[0] if n > 0 and layouts[n] is layouts[0] else array for n, array in enumerate(arrays)]


def pointer(array: np.ndarray) -> int:
    return array.__array_interface__["data"][0]


def not_arrays_refusal(error: BaseException | None) -> bool:
    """Whether the error is how a call with something other than an array is refused: a
    TypeError (or the ValueError of an array before it), never the library's."""
    return isinstance(error, (TypeError, ValueError)) and not isinstance(error, SegueError)


def pillow_picture(mode: str, width: int, height: int) -> Any:
    from PIL import Image

    return Image.new(mode, (width, height))


# What is no numpy array, made for pictures of width x height: Pillow pictures of each
# mode, lists, bytes, a memoryview, a numpy scalar.
STRANGERS = [*(lambda w, h, mode=mode: pillow_picture(mode, w, h) for mode in PILLOW_MODES),
             lambda w, h: [[0] * 4 * w] * h, lambda w, h: bytes(4 * w * h),
             lambda w, h: memoryview(bytearray(4 * w * h)),
             lambda w, h: np.uint32(7), lambda w, h: None]


@bounded()
@given(picture_cases(), st.integers(0, 5000), st.booleans(),
       st.one_of(st.none(), st.tuples(st.integers(0, 2), st.sampled_from(STRANGERS))), st.data())
def frames_alone(case, t, into_new, stranger, data) -> None:
    """draw_alone: into the frame's buffer, or into a new array like from_; now and then
    with something that is no array in one argument's place."""
    effect, width, height, bpp, layouts = case
    buffers = buffers_of(layouts, data)
    before = [buffer.copy() for buffer in buffers]
    from_, to, out = same_arrays(layouts, buffers)
    transition = segue.Transition(effect, width, height, bpp=bpp)
    arguments: list[Any] = [from_, to, None if into_new else out]
    if stranger is not None and not (stranger[0] == 2 and into_new):
        arguments[stranger[0]] = stranger[1](width, height)
        if arguments[stranger[0]] is not None:  # (None for out is a new array)
            assert not_arrays_refusal(refused(lambda: transition.draw_alone(t, *arguments)))
            assert all(np.array_equal(buffer, kept) for buffer, kept in zip(buffers, before)), "a refused call wrote"
            return
    made: list[np.ndarray] = []
    error = refused(lambda: made.append(transition.draw_alone(t, from_, to, None if into_new else out)))
    if error is not None:
        assert all(np.array_equal(buffer, kept) for buffer, kept in zip(buffers, before)), "a refused call wrote"
        if taken_together(layouts[: 2 if into_new else 3]):
            assert isinstance(error, SegueError), repr(error)  # only the library refuses these
        if isinstance(error, SegueError):
            pitch = pitch_of(from_, width, height, bpp)
            status, handle = c_transition(effect, width, height, bpp, pitch)
            if status == 0:
                c_out = np.empty(max(pitch * height, 1) + 4, np.uint8) if into_new else out
                status = C.segue_transition_draw_alone(handle, t, pointer(from_), pointer(to), pointer(c_out))
                C.segue_transition_destroy(handle)
            assert status == error.status, f"{error} but the C library says {status}"
        return
    pitch = pitch_of(from_, width, height, bpp)
    status, handle = c_transition(effect, width, height, bpp, pitch)
    assert status == 0
    theirs = [buffer.copy() for buffer in before]
    c_from, c_to, c_out = same_arrays(layouts, theirs)
    if into_new:
        c_out = np.zeros(pitch * height + 4, np.uint8)
    assert C.segue_transition_draw_alone(handle, t, pointer(c_from), pointer(c_to), pointer(c_out)) == 0
    C.segue_transition_destroy(handle)
    if into_new:
        frame = made[0]
        assert frame.dtype == from_.dtype and frame.shape == from_.shape
        rows = np.ndarray((height, width * bpp // 8), np.uint8, buffer=c_out, strides=(pitch, 1)) if height else None
        assert rows is None or np.array_equal(frame.view(np.uint8).reshape(height, -1), rows)
    else:
        assert made[0] is out
        assert np.array_equal(buffers[2], theirs[2]), "the frame differs from the C library's, or bytes past it"


@st.composite
def in_order_steps(draw):
    return draw(st.lists(st.one_of(st.integers(0, 4000).map(lambda t: ("draw", t)), st.just(("finish", 0))),
                         min_size=1, max_size=5))


@bounded()
@given(picture_cases(), in_order_steps(),
       st.one_of(st.none(), st.tuples(st.integers(0, 2), st.sampled_from(STRANGERS))), st.data())
def frames_in_order(case, steps, stranger, data) -> None:
    """draw and finish in turn over one work buffer, as the C library draws them; something
    that is no array in an argument's place, first, is refused and changes nothing."""
    effect, width, height, bpp, layouts = case
    buffers = buffers_of(layouts, data)
    theirs = [buffer.copy() for buffer in buffers]
    from_, to, work = same_arrays(layouts, buffers)
    c_from, c_to, c_work = same_arrays(layouts, theirs)
    transition = segue.Transition(effect, width, height, bpp=bpp)
    if stranger is not None:
        arguments: list[Any] = [from_, to, work]
        arguments[stranger[0]] = stranger[1](width, height)
        assert not_arrays_refusal(refused(lambda: transition.draw(0, *arguments)))
        if stranger[0] > 0:
            assert not_arrays_refusal(refused(lambda: transition.finish(*arguments[1:])))
        assert all(np.array_equal(buffer, kept) for buffer, kept in zip(buffers, theirs)), "a refused call wrote"
    handle = None
    for step, t in steps:
        before = buffers[2].copy()
        if step == "draw":
            error = refused(lambda: transition.draw(t, from_, to, work))
        else:
            error = refused(lambda: transition.finish(to, work))
        if error is not None and not isinstance(error, SegueError):
            assert np.array_equal(buffers[2], before), "a refused call wrote"
            assert not taken_together(layouts), repr(error)
            continue
        if handle is None:
            status, handle = c_transition(effect, width, height, bpp, pitch_of(work, width, height, bpp))
            if status:
                assert error is not None and error.status == status, f"{error} but the C library says {status}"
                handle = None
                continue
        status = (C.segue_transition_draw(handle, t, pointer(c_from), pointer(c_to), pointer(c_work)) if step == "draw"
                  else C.segue_transition_finish(handle, pointer(c_to), pointer(c_work)))
        assert status == (0 if error is None else error.status), f"{error} but the C library says {status}"
        assert np.array_equal(buffers[2], theirs[2]), f"{step} at {t} ms"
    if handle is not None:
        C.segue_transition_destroy(handle)
    assert all(np.array_equal(mine, c) for mine, c in zip(buffers[:2], theirs[:2])), "a picture was written"


# ---- frames() ----------------------------------------------------------------------------



@st.composite
def frames_cases(draw):
    effect = draw(st.sampled_from(EFFECTS))
    duration = next((p for p in TABLE[effect].parameters.values() if p.unit == "ms"), None)
    keywords = {duration.name: draw(st.integers(max(duration.minimum, 1), 300))} if duration else {}
    size = (draw(st.integers(1, 9)), draw(st.integers(1, 7)))
    other = size if draw(st.integers(0, 5)) else (size[0] + 1, size[1])
    fps = draw(st.one_of(st.integers(1, 60), st.fractions(fractions.Fraction(1, 2), 60),
                         st.floats(0.5, 60), st.sampled_from([0, -1, math.nan, math.inf, True, "30", None])))
    return effect, keywords, size, other, fps, draw(st.sampled_from(list(TABLE.easings)))


def fps_taken(fps) -> bool:
    return isinstance(fps, (int, float, fractions.Fraction)) and not isinstance(fps, bool) and math.isfinite(fps) \
        and fps > 0


def frame_times(duration_ms: int, fps) -> list[int]:
    times, index = [], 0
    while (time := math.floor(index * 1000 / fractions.Fraction(fps))) < duration_ms:
        times.append(time)
        index += 1
    return times + [duration_ms]


def c_frames(effect, keywords, easing, width, height, a: np.ndarray, b: np.ndarray, times: list[int]):
    """The C library's frames on their own at those times, from RGBA arrays."""
    pitch = closest_pitch(width, 32)
    ours = [np.ascontiguousarray(p).view(np.uint8) for p in (a, b)]
    theirs = segue_c.CTransition(C, effect, width, height, 32, pitch, easing=easing, **keywords)
    frames = []
    for t in times:
        out = np.zeros((height, width, 4), np.uint8)
        theirs.draw_alone(t, ours[0], ours[1], out)
        frames.append(out)
    theirs.close()
    return frames


@bounded(EXAMPLES // 2)
@given(frames_cases(), modes, modes, st.data())
def frames_of_pictures(case, mode_a, mode_b, data) -> None:
    """frames() of Pillow pictures of every mode: RGB, RGBA and L are taken, the rest refused."""
    from PIL import Image

    effect, keywords, size, other, fps, easing = case
    rng = np.random.default_rng(data.draw(st.integers(0, 2**32 - 1)))
    pictures = [Image.frombytes(mode, s, rng.integers(0, 256, len(mode) * s[0] * s[1], dtype=np.uint8).tobytes())
                if mode in ("RGB", "RGBA", "L") else Image.new(mode, s)
                for mode, s in ((mode_a, size), (mode_b, other))]
    got: list[Any] = []
    error = refused(lambda: got.extend(segue.frames(effect, *pictures, fps=fps, easing=easing, **keywords)))
    takes = {mode_a, mode_b} <= {"RGB", "RGBA", "L"} and size == other and fps_taken(fps)
    assert (error is None) == takes, repr(error)
    if error is not None:
        return
    duration = segue.Transition(effect, *size, **keywords).duration_ms
    times = frame_times(duration, fps)
    rgba = [np.asarray(p.convert("RGBA")) for p in pictures]
    expected = c_frames(effect, keywords, easing, *size, *rgba, times)
    assert len(got) == len(expected)
    mode = "RGBA" if "RGBA" in (mode_a, mode_b) else "RGB"
    for picture, frame in zip(got, expected):
        assert picture.mode == mode and picture.size == size
        drawn = np.asarray(picture.convert("RGBA"))
        assert np.array_equal(drawn[..., :3], frame[..., :3]) and (drawn[..., 3] == 255).all()


@bounded(EXAMPLES // 2)
@given(frames_cases(), st.data())
def frames_of_arrays(case, data) -> None:
    """frames() of arrays of any layout: the frames draw_alone gives, or its refusal."""
    effect, keywords, size, other, fps, easing = case
    width, height = size
    bpp = data.draw(st.sampled_from([32, 16]))
    layouts = [data.draw(st.one_of(any_layouts(width, height, bpp), taken_layouts(width, height, bpp, 4, True)))
               for _ in range(2)]
    buffers = buffers_of(layouts, data)
    before = [buffer.copy() for buffer in buffers]
    a, b = same_arrays(layouts, buffers)
    got: list[Any] = []
    error = refused(lambda: got.extend(segue.frames(effect, a, b, fps=fps, easing=easing, **keywords)))
    assert all(np.array_equal(buffer, kept) for buffer, kept in zip(buffers, before)), "a picture was written"
    if error is not None:
        if taken_together(layouts) and fps_taken(fps):
            assert isinstance(error, SegueError), repr(error)
        return
    transition = segue.Transition(effect, width, height, bpp=16 if a.dtype == np.uint16 else 32, easing=easing,
                                  **keywords)
    times = frame_times(transition.duration_ms, fps)
    assert len(got) == len(times)
    for frame, t in zip(got, times):
        assert np.array_equal(frame, transition.draw_alone(t, a, b)), f"the frame at {t} ms"
