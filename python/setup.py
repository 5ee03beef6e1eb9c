"""Builds the extension segue._segue on the static libsegue of a Segue build, found
through pkg-config (segue.pc of `cmake --install`): the archive is linked into the
extension, which then needs no libsegue at run time. The package's version is the
library's."""

import os
import shlex
import subprocess

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup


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

setup(
    version=pkg_config("--modversion")[0],
    ext_modules=[extension],
    cmdclass={"build_ext": build_ext},
)
