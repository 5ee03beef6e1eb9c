"""Frames drawn from several Python threads at once, or on the library's threads, are the
frames of one thread."""

from __future__ import annotations

import threading

import numpy as np
import pytest

import segue
from conftest import copy_of, picture

W, H = 160, 96


def run_together(*jobs):
    """Starts every job at the same moment on a thread of its own; re-raises a failure."""
    start = threading.Barrier(len(jobs))
    failures = []

    def run(job):
        start.wait()
        try:
            job()
        except BaseException as failure:  # noqa: BLE001 - handed to the test's thread
            failures.append(failure)

    threads = [threading.Thread(target=run, args=(job,)) for job in jobs]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if failures:
        raise failures[0]


def pictures(seed=0):
    return [picture("rgba8", W, H, W * 4 + 16, seed + n) for n in range(2)]


def alone_frames(transition, from_, to, times):
    return {t: transition.draw_alone(t, from_, to) for t in times}


@pytest.mark.parametrize("effect", list(segue.effects()))
def test_two_threads_drawing_two_transitions_at_once(effect):
    from_, to = pictures()
    times = list(range(0, 4100, 97))
    expected = alone_frames(segue.Transition(effect, W, H), from_, to, times)
    results = [None, None]

    def job(index):
        def draw():
            results[index] = alone_frames(segue.Transition(effect, W, H), from_, to, times)
        return draw

    run_together(job(0), job(1))
    for got in results:
        assert all(np.array_equal(got[t], expected[t]) for t in times)


@pytest.mark.parametrize("library_threads", [1, 3])
def test_one_transition_from_two_threads_draws_one_frame_at_a_time(library_threads):
    """One thread draws in order into its work buffer while the other draws frames on their
    own, all through one transition: every frame is its one-thread frame."""
    from_, to = pictures(7)
    times = list(range(0, 1000, 13))
    alone = segue.Transition("split", W, H)
    expected_alone = alone_frames(alone, from_, to, times)
    expected_work, expected_order = copy_of(from_), {}
    for t in times:
        alone.draw(t, from_, to, expected_work)
        expected_order[t] = expected_work.copy()

    shared = segue.Transition("split", W, H, threads=library_threads)
    work, in_order, on_their_own = copy_of(from_), {}, {}

    def draw_in_order():
        for t in times:
            shared.draw(t, from_, to, work)
            in_order[t] = work.copy()

    def draw_alone():
        for t in reversed(times):
            on_their_own[t] = shared.draw_alone(t, from_, to)

    run_together(draw_in_order, draw_alone)
    assert all(np.array_equal(in_order[t], expected_order[t]) for t in times)
    assert all(np.array_equal(on_their_own[t], expected_alone[t]) for t in times)


def test_closing_while_another_thread_draws_is_no_crash():
    from_, to = pictures(3)
    transition = segue.Transition("flip_black", W, H, threads=2)
    outcomes = []

    def draw():
        for t in range(0, 1000, 5):
            try:
                transition.draw_alone(t, from_, to)
            except ValueError as refused:
                outcomes.append(str(refused))
                return

    run_together(draw, transition.close)
    assert transition.closed and all("closed" in outcome for outcome in outcomes)


@pytest.mark.parametrize("effect", list(segue.effects()))
@pytest.mark.parametrize("bpp", [16, 32])
def test_the_librarys_threads_draw_the_frames_of_one(effect, bpp):
    kind = "rgba8" if bpp == 32 else "rgb565"
    from_, to = (picture(kind, W, H, W * bpp // 8 + 8, seed) for seed in (11, 12))
    one, several = segue.Transition(effect, W, H, bpp=bpp), segue.Transition(effect, W, H, bpp=bpp, threads=4)
    assert several.threads == 4
    work_one, work_several = copy_of(from_), copy_of(from_)
    for t in range(0, one.duration_ms + 50, 211):
        one.draw(t, from_, to, work_one)
        several.draw(t, from_, to, work_several)
        assert np.array_equal(work_one, work_several)
        assert np.array_equal(one.draw_alone(t, from_, to), several.draw_alone(t, from_, to))
