"""Builds the extension segue._segue on the static libsegue of a Segue build, found
through pkg-config (segue.pc of `cmake --install`): the archive is linked into the
extension, which then needs no libsegue at run time. The package's version is the
library's, and so are its statuses: segue.Status is written into the built package
(segue/_status.py) from the names a program linked with the same archive reads from
segue_status_name."""

import os
import shlex
import subprocess
import sysconfig
import tempfile

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup
from setuptools.command.build_py import build_py


def pkg_config(*arguments: str) -> list[str]:
    command = ["pkg-config", *arguments, "segue"]
    try:
        found = subprocess.run(command, check=True, capture_output=True, text=True)
    except FileNotFoundError:
        raise SystemExit("segue-transitions: pkg-config is needed to find libsegue (Debian: pkg-config)")
    except subprocess.CalledProcessError as failure:
        raise SystemExit(
            "segue-transitions: pkg-config finds no segue. Install a Segue build "
            "(cmake --install BUILD --prefix PREFIX) and set PKG_CONFIG_PATH=PREFIX/lib/pkgconfig.\n"
            + failure.stderr
        )
    return shlex.split(found.stdout)


def static_library() -> str:
    """The path of libsegue.a: linked by its path, since -lsegue would take libsegue.so."""
    archive = os.path.join(pkg_config("--variable=libdir")[0], "libsegue.a")
    if not os.path.isfile(archive):
        raise SystemExit(f"segue-transitions: pkg-config's segue has no static library {archive}")
    return archive


compile_flags = pkg_config("--cflags", "--static")
# What the archive needs besides itself (the C++ runtime), from Libs.private.
runtime_libraries = [flag for flag in pkg_config("--libs", "--static") if flag.startswith("-l") and flag != "-lsegue"]

extension = Pybind11Extension(
    "segue._segue",
    ["src/segue/_segue.cpp"],
    cxx_std=17,
    extra_compile_args=[*compile_flags, "-ffp-contract=off"],
    extra_objects=[static_library()],
    # The library's symbols stay inside the extension.
    extra_link_args=["-Wl,--exclude-libs,ALL", *runtime_libraries],
)

# Prints segue_status_name of every status, one a line.
STATUS_NAMES_PROGRAM = r"""
#include <stdio.h>
#include "segue/segue.h"
int main(void) {
    for (int status = 0; status < segue_status_count(); ++status) printf("%s\n", segue_status_name(status));
    return 0;
}
"""


def library_status_names() -> list[str]:
    """The statuses as segue_status_name names them ("SEGUE_ERROR_TIME_ORDER"), in order,
    from a program built with the extension's compiler flags (CC, CFLAGS and LDFLAGS
    included) on the same archive."""
    compiler = shlex.split(os.environ.get("CC") or sysconfig.get_config_var("CC") or "cc")
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "status_names.c")
        program = os.path.join(scratch, "status_names")
        with open(source, "w") as file:
            file.write(STATUS_NAMES_PROGRAM)
        subprocess.run([*compiler, *shlex.split(os.environ.get("CFLAGS", "")), *compile_flags, source,
                        static_library(), *runtime_libraries, *shlex.split(os.environ.get("LDFLAGS", "")),
                        "-o", program], check=True)
        return subprocess.run([program], check=True, capture_output=True, text=True).stdout.split()


def python_status_name(name: str) -> str:
    """The name Python gives a status: segue.h's less SEGUE_ and ERROR_ (TIME_ORDER)."""
    return name.removeprefix("SEGUE_").removeprefix("ERROR_")


def status_module(names: list[str]) -> str:
    members = "".join(f"    {python_status_name(name)} = {number}\n" for number, name in enumerate(names))
    return f'''"""segue.Status, written by setup.py from the statuses of the libsegue it was built on."""

from __future__ import annotations

import enum

from . import _segue


class Status(enum.IntEnum):
    """The statuses of segue.h (SEGUE_OK, SEGUE_ERROR_...) less SEGUE_ and ERROR_, numbered
    as the library numbers them; SegueError.status is one."""

{members}
    @property
    def message(self) -> str:
        """The library's one line for the status."""
        return _segue.status_message(self)
'''


class build_py_with_statuses(build_py):
    """The package's modules, and segue/_status.py beside them."""

    def run(self) -> None:
        super().run()
        if not self.dry_run:
            target = os.path.join(self.build_lib, "segue", "_status.py")
            with open(target, "w") as file:
                file.write(status_module(library_status_names()))


setup(
    version=pkg_config("--modversion")[0],
    ext_modules=[extension],
    cmdclass={"build_ext": build_ext, "build_py": build_py_with_statuses},
)
