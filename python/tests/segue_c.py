"""The C library itself, through ctypes on a shared libsegue (SEGUE_C_LIBRARY): the frames
that the package's must equal, and the C call the benchmark holds the package's to.

segue_params is passed as an opaque block: the defaults and segue_params_set fill it, so
nothing here knows its fields."""

from __future__ import annotations

import ctypes
import os

import numpy as np


class Format(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_uint32),
        ("height", ctypes.c_uint32),
        ("bits_per_pixel", ctypes.c_uint32),
        ("pitch", ctypes.c_uint32),
    ]


_PARAMS_BYTES = 256  # more than segue_params holds


def load(path: str | None = None) -> ctypes.CDLL:
    library = ctypes.CDLL(path or os.environ["SEGUE_C_LIBRARY"])
    pointer, u32, status = ctypes.c_void_p, ctypes.c_uint32, ctypes.c_int
    signatures = {
        "segue_effect_find": (status, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]),
        "segue_params_default": (status, [ctypes.c_int, u32, u32, pointer]),
        "segue_params_set": (status, [pointer, ctypes.c_char_p, ctypes.c_int64]),
        "segue_transition_create": (status, [pointer, ctypes.POINTER(Format), ctypes.POINTER(pointer)]),
        "segue_transition_set_easing": (status, [pointer, ctypes.c_char_p]),
        "segue_transition_draw": (status, [pointer, u32, pointer, pointer, pointer]),
        "segue_transition_draw_alone": (status, [pointer, u32, pointer, pointer, pointer]),
        "segue_transition_finish": (status, [pointer, pointer, pointer]),
        "segue_transition_duration_ms": (u32, [pointer]),
        "segue_transition_destroy": (None, [pointer]),
        "segue_status_count": (ctypes.c_int, []),
        "segue_status_name": (ctypes.c_char_p, [ctypes.c_int]),
    }
    for name, (result, arguments) in signatures.items():
        function = getattr(library, name)
        function.restype, function.argtypes = result, arguments
    return library


class CTransition:
    """A segue_transition of the C library, for buffers of one pitch."""

    def __init__(self, library: ctypes.CDLL, effect: str, width: int, height: int, bpp: int, pitch: int,
                 easing: str | None = None, **parameters: int) -> None:
        self.library = library
        number = ctypes.c_int()
        self._params = ctypes.create_string_buffer(_PARAMS_BYTES)
        self._ok(library.segue_effect_find(effect.encode(), ctypes.byref(number)))
        self._ok(library.segue_params_default(number.value, width, height, self._params))
        for name, value in parameters.items():
            self._ok(library.segue_params_set(self._params, name.encode(), value))
        handle = ctypes.c_void_p()
        self._ok(library.segue_transition_create(self._params, ctypes.byref(Format(width, height, bpp, pitch)),
                                                 ctypes.byref(handle)))
        self.handle = handle
        if easing is not None:
            self._ok(library.segue_transition_set_easing(handle, easing.encode()))
        self.duration_ms = library.segue_transition_duration_ms(handle)

    @staticmethod
    def _ok(status: int) -> None:
        if status != 0:
            raise RuntimeError(f"libsegue refused with status {status}")

    def draw(self, t: int, from_: np.ndarray, to: np.ndarray, work: np.ndarray) -> None:
        self._ok(self.library.segue_transition_draw(self.handle, t, from_.ctypes.data, to.ctypes.data,
                                                    work.ctypes.data))

    def draw_alone(self, t: int, from_: np.ndarray, to: np.ndarray, out: np.ndarray) -> None:
        self._ok(self.library.segue_transition_draw_alone(self.handle, t, from_.ctypes.data, to.ctypes.data,
                                                          out.ctypes.data))

    def finish(self, to: np.ndarray, work: np.ndarray) -> None:
        self._ok(self.library.segue_transition_finish(self.handle, to.ctypes.data, work.ctypes.data))

    def close(self) -> None:
        if self.handle:
            self.library.segue_transition_destroy(self.handle)
            self.handle = ctypes.c_void_p()

    def __del__(self) -> None:
        self.close()
