"""What is refused, and how: TypeError for what an argument is, ValueError for how it is
laid out, SegueError (a ValueError) with the library's status for what the library
refuses. A refused call writes nothing."""

from __future__ import annotations

import numpy as np
import pytest

import segue
from segue import SegueError, Status

W, H = 24, 16


def pictures():
    """from_, to and a work or out buffer: RGBA bytes, rows as close as they go."""
    rng = np.random.default_rng(5)
    return [rng.integers(0, 256, (H, W, 4), dtype=np.uint8) for _ in range(3)]


def read_only(array):
    array.setflags(write=False)
    return array


def padded_rows(pitch_bytes):
    """RGBA bytes whose rows are `pitch_bytes` apart."""
    buffer = np.zeros(pitch_bytes * H + W * 4, np.uint8)
    return np.ndarray((H, W, 4), np.uint8, buffer=buffer, strides=(pitch_bytes, 4, 1))


# (what is wrong, the arguments of draw_alone past t (from_, to, out), the error, its status)
BAD_ARRAYS = [
    ("a list", lambda f, t, o: ([[0] * 4] * W, t, o), TypeError, None),
    ("float32 pixels", lambda f, t, o: (f.astype(np.float32), t, o), TypeError, None),
    ("int8 pixels", lambda f, t, o: (f, t.view(np.int8), o), TypeError, None),
    ("uint16 pixels at 32 bits", lambda f, t, o: (f[..., :2].copy().view(np.uint16)[..., 0], t, o), TypeError, None),
    ("big-endian words", lambda f, t, o: (f.view(">u4")[..., 0], t, o), TypeError, None),
    ("three channels", lambda f, t, o: (f[..., :3].copy(), t, o), ValueError, None),
    ("no channel axis", lambda f, t, o: (f[..., 0].copy(), t, o), ValueError, None),
    ("every other pixel", lambda f, t, o: (np.zeros((H, 2 * W, 4), np.uint8)[:, ::2], t, o), ValueError, None),
    ("channels apart", lambda f, t, o: (np.asfortranarray(f), t, o), ValueError, None),
    ("rows backwards", lambda f, t, o: (f[::-1], t, o), ValueError, None),
    ("a read-only out", lambda f, t, o: (f, t, read_only(o)), ValueError, None),
    ("a smaller picture", lambda f, t, o: (f, t[:-1], o), ValueError, None),
    ("a wider out", lambda f, t, o: (f, t, np.zeros((H, W + 1, 4), np.uint8)), ValueError, None),
    ("pitches that differ", lambda f, t, o: (f, t, padded_rows(W * 4 + 8)), ValueError, None),
    ("a pitch not a multiple of 4", lambda f, t, o: (padded_rows(W * 4 + 2), padded_rows(W * 4 + 2),
                                                     padded_rows(W * 4 + 2)), SegueError, Status.PITCH),
    ("rows that overlap", lambda f, t, o: (padded_rows(W * 2), padded_rows(W * 2), padded_rows(W * 2)),
     SegueError, Status.PITCH),
    ("out over from_", lambda f, t, o: (f, t, f), SegueError, Status.BUFFERS),
    ("out inside to", lambda f, t, o: (f, t, t[:, :]), SegueError, Status.BUFFERS),
]


@pytest.mark.parametrize("case", BAD_ARRAYS, ids=[case[0] for case in BAD_ARRAYS])
def test_bad_arrays_are_refused_and_nothing_is_written(case):
    _, arguments, error, status = case
    from_, to, out = pictures()
    from_, to, out = arguments(from_, to, out)
    before = [np.array(a, copy=True) if isinstance(a, np.ndarray) else a for a in (from_, to, out)]
    transition = segue.Transition("clock", W, H)
    with pytest.raises(error) as raised:
        transition.draw_alone(700, from_, to, out)
    if status is not None:
        assert raised.value.status == status and isinstance(raised.value, ValueError)
        assert segue.status_message(status) in str(raised.value)
    else:
        assert not isinstance(raised.value, SegueError)
    for kept, now in zip(before, (from_, to, out)):
        if isinstance(now, np.ndarray):
            assert np.array_equal(kept, now)


@pytest.mark.parametrize("method", ["draw", "finish"])
def test_a_read_only_work_buffer_is_refused(method):
    from_, to, work = pictures()
    transition = segue.Transition("split", W, H)
    with pytest.raises(ValueError, match="read-only"):
        if method == "draw":
            transition.draw(10, from_, to, read_only(work))
        else:
            transition.finish(to, read_only(work))


def test_16_bits_take_rgb565_words_whose_rows_are_a_multiple_of_4_bytes_apart():
    transition = segue.Transition("ripple", 23, 9, bpp=16)
    odd = [np.zeros((9, 23), np.uint16) for _ in range(3)]  # rows 46 bytes apart
    with pytest.raises(SegueError) as raised:
        transition.draw_alone(100, *odd)
    assert raised.value.status == Status.PITCH
    with pytest.raises(TypeError, match="uint16"):
        transition.draw_alone(100, np.zeros((9, 23, 4), np.uint8), odd[1])
    padded = [np.zeros((9, 24), np.uint16)[:, :23] for _ in range(3)]
    transition.draw_alone(100, *padded)


def largest(table, effect):
    return next(iter(table[effect].parameters.values()))


# (what is wrong, Transition's arguments, the error, its status)
BAD_TRANSITIONS = [
    ("an unknown effect", ("wipe", W, H), {}, SegueError, Status.UNKNOWN_EFFECT),
    ("an effect that is no str", (3, W, H), {}, TypeError, None),
    ("24 bits", ("clock", W, H), {"bpp": 24}, SegueError, Status.BITS_PER_PIXEL),
    ("more rows than the clock draws", ("clock", W, 20000), {}, SegueError, Status.SIZE),
    ("a width past 32 bits", ("ripple", 2**32, H), {}, ValueError, None),
    ("a row of more than 4 GiB", ("ripple", 2**31, 1), {}, ValueError, None),
    ("a negative height", ("split", W, -1), {}, ValueError, None),
    ("a float width", ("split", 24.0, H), {}, TypeError, None),
    ("an unknown parameter", ("clock", W, H), {"speed": 3}, SegueError, Status.UNKNOWN_PARAMETER),
    ("a float parameter", ("clock", W, H), {"__first__": 2.5}, TypeError, None),
    ("a parameter above its range", ("clock", W, H), {"__first__": "max+1"}, SegueError, Status.PARAMETER_RANGE),
    ("a parameter below its range", ("flip_black", W, H), {"__first__": "min-1"}, SegueError,
     Status.PARAMETER_RANGE),
    ("a parameter past 64 bits", ("split", W, H), {"__first__": 2**70}, SegueError, Status.PARAMETER_RANGE),
    ("a curve that goes back in time", ("clock", W, H), {"easing": "cubic-bezier(0.5, 1.5, 0.5, -1)"},
     SegueError, Status.EASING),
    ("a curve that is no curve", ("clock", W, H), {"easing": "bouncy"}, SegueError, Status.EASING),
    ("too many threads", ("clock", W, H), {"threads": segue.MAX_THREADS + 1}, SegueError, Status.PARAMETER_RANGE),
]


@pytest.mark.parametrize("case", BAD_TRANSITIONS, ids=[case[0] for case in BAD_TRANSITIONS])
def test_bad_transitions_are_refused(table, case):
    _, arguments, keywords, error, status = case
    keywords = dict(keywords)
    if "__first__" in keywords:  # the effect's first parameter, from the table
        value = keywords.pop("__first__")
        parameter = largest(table, arguments[0])
        value = {"max+1": parameter.maximum + 1, "min-1": parameter.minimum - 1}.get(value, value)
        keywords[parameter.name] = value
    with pytest.raises(error) as raised:
        segue.Transition(*arguments, **keywords)
    if status is not None:
        assert raised.value.status == status
    else:
        assert not isinstance(raised.value, SegueError)


def test_names_and_curves_that_hold_a_nul_are_no_names_and_no_curves(table):
    """C's strings end at a NUL: a name or curve with one in it must not be taken for what comes before it."""
    parameter = largest(table, "clock")
    refusals = [
        (("clock\0x", W, H), {}, Status.UNKNOWN_EFFECT),
        (("clock", W, H), {f"{parameter.name}\0": parameter.default}, Status.UNKNOWN_PARAMETER),
        (("clock", W, H), {"easing": "ease\0x"}, Status.EASING),
    ]
    for arguments, keywords, status in refusals:
        with pytest.raises(SegueError) as raised:
            segue.Transition(*arguments, **keywords)
        assert raised.value.status == status


def test_a_parameter_out_of_range_names_it_and_its_range(table):
    parameter = largest(table, "split")
    with pytest.raises(SegueError) as raised:
        segue.Transition("split", W, H, **{parameter.name: parameter.maximum + 1})
    assert parameter.name in str(raised.value) and f"to {parameter.maximum}" in str(raised.value)


def test_a_frame_earlier_than_the_last_is_refused_and_writes_nothing():
    from_, to, work = pictures()
    transition = segue.Transition("clock", W, H)
    transition.draw(800, from_, to, work)
    drawn = work.copy()
    with pytest.raises(SegueError) as raised:
        transition.draw(799, from_, to, work)
    assert raised.value.status == Status.TIME_ORDER
    assert np.array_equal(work, drawn)
    transition.draw_alone(10, from_, to, np.empty_like(work))  # frames on their own still may


def test_in_order_frames_end_with_the_finish():
    from_, to, work = pictures()
    transition = segue.Transition("split", W, H)
    transition.finish(to, work)
    assert np.array_equal(work, to)
    with pytest.raises(SegueError) as raised:
        transition.draw(transition.duration_ms + 1, from_, to, work)
    assert raised.value.status == Status.FINISHED


def test_in_order_frames_keep_the_pitch_they_began_with():
    from_, to, work = (padded_rows(W * 4 + 16) for _ in range(3))
    transition = segue.Transition("split", W, H)
    transition.draw(100, from_, to, work)
    close = pictures()
    with pytest.raises(ValueError, match="bytes apart"):
        transition.draw(200, *close)
    transition.draw_alone(200, *close)  # another pitch on its own is another library transition


class FailingIndex:
    def __index__(self):
        raise ArithmeticError("no index")


@pytest.mark.parametrize("time,error", [(-1, ValueError), (2.5, TypeError), ("10", TypeError),
                                        (FailingIndex(), ArithmeticError)])
def test_bad_times_are_refused(time, error):
    from_, to, work = pictures()
    with pytest.raises(error):
        segue.Transition("clock", W, H).draw(time, from_, to, work)


def test_times_past_32_bits_are_late_frames():
    from_, to, out = pictures()
    assert np.array_equal(segue.Transition("clock", W, H).draw_alone(2**40, from_, to, out), to)


CLOSED_CALLS = [
    ("draw", lambda t, f, to, w: t.draw(0, f, to, w)),
    ("draw_alone", lambda t, f, to, w: t.draw_alone(0, f, to, w)),
    ("finish", lambda t, f, to, w: t.finish(to, w)),
    ("with", lambda t, f, to, w: t.__enter__()),
    ("easing", lambda t, f, to, w: t.easing),
]


@pytest.mark.parametrize("name,call", CLOSED_CALLS, ids=[c[0] for c in CLOSED_CALLS])
def test_a_closed_transition_refuses_as_a_closed_file_does(name, call):
    from_, to, work = pictures()
    before = work.copy()
    with segue.Transition("flip_white", W, H) as transition:
        assert not transition.closed
    assert transition.closed and "closed" in repr(transition)
    transition.close()  # again: nothing happens
    with pytest.raises(ValueError, match="closed") as raised:
        call(transition, from_, to, work)
    assert not isinstance(raised.value, SegueError)
    assert np.array_equal(work, before)
    assert transition.duration_ms > 0  # what it was stays readable


def test_frames_refuses_what_it_cannot_take(table):
    from PIL import Image

    a = np.zeros((H, W, 4), np.uint8)
    with pytest.raises(TypeError):
        segue.frames("clock", a, Image.new("RGB", (W, H)))
    with pytest.raises(ValueError, match="mode P"):
        segue.frames("clock", Image.new("P", (W, H)), Image.new("RGB", (W, H)))
    with pytest.raises(ValueError, match="same"):
        segue.frames("clock", Image.new("RGB", (W, H)), Image.new("RGB", (W + 1, H)))
    with pytest.raises(ValueError):
        segue.frames("clock", a, a, fps=0)
    with pytest.raises(SegueError):  # at once, before any frame is asked for
        segue.frames("clock", a, a, easing="bouncy")


def test_the_statuses_are_those_of_the_library(c_library):
    import segue._segue as extension

    library_names = [c_library.segue_status_name(number).decode() for number in range(c_library.segue_status_count())]
    assert extension.status_names() == [(name, number) for number, name in enumerate(library_names)]
    # segue.h's names less SEGUE_ and ERROR_, as the package has always spelt them.
    spelt = [name.removeprefix("SEGUE_").removeprefix("ERROR_") for name in library_names]
    assert [(status.name, status.value) for status in Status] == [(name, number) for number, name in enumerate(spelt)]
    assert spelt[:15] == ["OK", "NULL_ARGUMENT", "UNKNOWN_EFFECT", "UNKNOWN_PARAMETER", "PARAMETER_RANGE",
                          "BITS_PER_PIXEL", "PITCH", "SIZE", "BUFFERS", "TIME_ORDER", "OUT_OF_MEMORY", "FINISHED",
                          "THREADS", "NOT_PACKABLE", "EASING"]
    assert Status.PITCH.message == segue.status_message(Status.PITCH) != segue.status_message(Status.SIZE)
