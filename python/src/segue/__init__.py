"""Segue's picture transitions for numpy arrays and Pillow pictures.

The frames are libsegue's own, bit for bit: the library is linked into the extension
(segue._segue), and everything here about effects, parameters and timing curves is read
from its table when the package is imported; Status, from its statuses when the package
is built.
"""

from __future__ import annotations

import fractions
import itertools
import math
import types
from dataclasses import dataclass
from typing import Any, Iterator, Mapping

from . import _segue
from ._segue import SegueError, Transition
from ._status import Status

__all__ = [
    "Effect",
    "Effects",
    "MAX_THREADS",
    "Parameter",
    "SegueError",
    "Status",
    "Transition",
    "effects",
    "frames",
    "status_message",
]

__version__: str = _segue.version()
MAX_THREADS: int = _segue.MAX_THREADS


def status_message(status: int) -> str:
    """The library's one line for a status."""
    return _segue.status_message(int(status))


@dataclass(frozen=True)
class Parameter:
    """One parameter of an effect, as the library's table has it.

    ``default`` is the value itself unless ``default_text`` says it is a picture's size;
    ``minimum`` and ``maximum`` are inclusive; a flag's unit is "".
    """

    name: str
    description: str
    unit: str
    default: int
    default_text: str
    minimum: int
    maximum: int
    group: str | None


@dataclass(frozen=True)
class Effect:
    """An effect: its name, one line on what it draws, its parameters by name in table order."""

    name: str
    description: str
    parameters: Mapping[str, Parameter]


class Effects(Mapping[str, Effect]):
    """The effects by name, in the library's order, and the named timing curves."""

    def __init__(self, table: list[dict[str, Any]], easings: list[str]) -> None:
        self._effects = {
            entry["name"]: Effect(
                name=entry["name"],
                description=entry["description"],
                parameters=types.MappingProxyType(
                    {parameter["name"]: Parameter(**parameter) for parameter in entry["parameters"]}
                ),
            )
            for entry in table
        }
        self.easings: tuple[str, ...] = tuple(easings)

    def __getitem__(self, name: str) -> Effect:
        return self._effects[name]

    def __iter__(self) -> Iterator[str]:
        return iter(self._effects)

    def __len__(self) -> int:
        return len(self._effects)

    def __repr__(self) -> str:
        return f"<segue.Effects {', '.join(self._effects)}; easings {', '.join(self.easings)}>"


_EFFECTS = Effects(_segue.effect_table(), _segue.easing_names())


def effects() -> Effects:
    """The effects and their parameters (name, unit, default, range, description) and the
    named timing curves (``.easings``), from the library's table."""
    return _EFFECTS


# ---- frames() ----------------------------------------------------------------------------


def _is_pillow_image(picture: object) -> bool:
    try:
        from PIL import Image
    except ImportError:
        return False
    return isinstance(picture, Image.Image)


_PILLOW_MODES = ("RGB", "RGBA", "L")


class _PillowPictures:
    """Two Pillow pictures as RGBA arrays, and frames back as pictures: RGBA when either
    picture is, else RGB; opaque (alpha 255) either way."""

    def __init__(self, a: Any, b: Any) -> None:
        import numpy as np

        for name, picture in (("a", a), ("b", b)):
            if picture.mode not in _PILLOW_MODES:
                raise ValueError(
                    f"{name} is a Pillow picture of mode {picture.mode}: RGB, RGBA or L are taken "
                    f'(convert it first, e.g. picture.convert("RGB"))'
                )
        if a.size != b.size:
            raise ValueError(f"a is {a.size[0]}x{a.size[1]} pixels, b {b.size[0]}x{b.size[1]}: they must be the same")
        self.mode = "RGBA" if "RGBA" in (a.mode, b.mode) else "RGB"
        self.from_ = np.asarray(a.convert("RGBA"))
        self.to = np.asarray(b.convert("RGBA"))
        self.width, self.height = a.size
        self.bpp = 32

    def result(self, frame: Any) -> Any:
        from PIL import Image

        frame[..., 3] = 255
        picture = Image.fromarray(frame, "RGBA")
        return picture if self.mode == "RGBA" else picture.convert("RGB")


class _ArrayPictures:
    """Two numpy arrays as they are; frames back as new arrays of the same kind."""

    def __init__(self, a: Any, b: Any) -> None:
        import numpy as np

        if a.ndim < 2:
            raise ValueError(f"a has the shape {a.shape}: (H, W, 4) or (H, W) is taken")
        if a.shape[:2] != b.shape[:2]:
            raise ValueError(f"a has the shape {a.shape}, b {b.shape}: the pictures must be the same size")
        self.from_, self.to = a, b
        self.height, self.width = a.shape[:2]
        self.bpp = 16 if a.dtype == np.uint16 else 32

    def result(self, frame: Any) -> Any:
        return frame


def _pictures(a: Any, b: Any) -> _PillowPictures | _ArrayPictures:
    import numpy as np

    if _is_pillow_image(a) and _is_pillow_image(b):
        return _PillowPictures(a, b)
    if isinstance(a, np.ndarray) and isinstance(b, np.ndarray):
        return _ArrayPictures(a, b)
    raise TypeError(
        f"a and b must both be numpy arrays or both Pillow pictures, not {type(a).__name__} and {type(b).__name__}"
    )


def _frame_times(duration_ms: int, fps: fractions.Fraction) -> Iterator[int]:
    """0, 1000/fps, 2000/fps, ... ms (each rounded down) below the duration."""
    for index in itertools.count():
        time = math.floor(index * 1000 / fps)
        if time >= duration_ms:
            return
        yield time


def _frame_sequence(transition: Transition, pictures: Any, fps: fractions.Fraction) -> Iterator[Any]:
    with transition:
        for time in _frame_times(transition.duration_ms, fps):
            yield pictures.result(transition.draw_alone(time, pictures.from_, pictures.to))
        yield pictures.result(transition.draw_alone(transition.duration_ms, pictures.from_, pictures.to))


def frames(
    effect: str, a: Any, b: Any, *, fps: float | fractions.Fraction = 30, easing: str = "linear", **parameters: int
) -> Iterator[Any]:
    """Every frame of a transition from a to b: the frames on their own at 0, 1000/fps,
    2000/fps, ... ms below its duration, then the incoming picture b.

    a and b are numpy arrays (as Transition takes them) or Pillow pictures of mode RGB,
    RGBA or L, and the frames are of the same kind: new arrays, or pictures (RGBA when
    either picture is RGBA, else RGB) that are opaque, alpha 255. The effect, its
    parameters and the curve are checked here, before the first frame is asked for.
    """
    if isinstance(fps, bool) or not isinstance(fps, (int, float, fractions.Fraction)):
        raise TypeError(f"fps must be a number, not {type(fps).__name__}")
    if not math.isfinite(fps) or fps <= 0:
        raise ValueError(f"fps must be above 0, not {fps}")
    pictures = _pictures(a, b)
    transition = Transition(
        effect, pictures.width, pictures.height, bpp=pictures.bpp, easing=easing, **parameters
    )
    return _frame_sequence(transition, pictures, fractions.Fraction(fps))


# ---- Documentation from the table ---------------------------------------------------------


def _range_text(parameter: Parameter) -> str:
    if parameter.unit == "" and (parameter.minimum, parameter.maximum) == (0, 1):
        return f"a flag, 0 or 1, default {parameter.default_text}"
    unit = f" {parameter.unit}" if parameter.unit not in ("", "%") else parameter.unit
    return f"{parameter.minimum} to {parameter.maximum}{unit}, default {parameter.default_text}"


def _table_text(table: Effects) -> str:
    lines = ["Effects and their parameters (libsegue's table):", ""]
    for effect in table.values():
        lines.append(f"{effect.name}: {effect.description}")
        for parameter in effect.parameters.values():
            lines.append(f"    {parameter.name}: {parameter.description} ({_range_text(parameter)})")
    lines += ["", "Named timing curves (easing=): " + ", ".join(table.easings), ""]
    return "\n".join(lines)


Transition.__doc__ = f"""Transition(effect, width, height, *, bpp=32, easing="linear", threads=1, **parameters)

A transition of an effect for pictures of width x height, drawn into numpy arrays:
uint8 (H, W, 4) or uint32 (H, W) at 32 bits per pixel, uint16 (H, W) RGB565 at 16.
Channels 0 to 2 of a uint8 array are colour in either order (RGBA or BGRA); rows may be
padded (strides[0], a multiple of 4, is the pitch) but a row's pixels must be contiguous.
Nothing else is taken, and nothing is copied.

draw(t, from_, to, work) draws frames in increasing time (ms) into work, which carries
over; draw_alone(t, from_, to, out=None) draws the frame at t on its own; finish(to, work)
ends the transition. easing= is a CSS easing function; threads= is the library's threads
for each frame. The GIL is released while a frame is drawn, and one transition used from
several threads draws one frame at a time. What the library refuses raises SegueError.

Byte 3 (the alpha of RGBA): the flips' fill sets it (flip_white) or clears it
(flip_black) with the colour; the flips, the clock and the split copy it with the pixels
they copy; the ripple, the crossfade and the fade through black write bytes 0 to 2 alone
and keep it (in order: work's; on its own: from_'s). At the finish, and on its own at or
past the duration, it is the incoming picture's.

{_table_text(_EFFECTS)}"""

frames.__doc__ = f"{frames.__doc__}\n{_table_text(_EFFECTS)}"
