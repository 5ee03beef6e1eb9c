#!/usr/bin/env bash
# The Python package's tests: builds libsegue (release, library only) and installs it into
# build/python/prefix, builds the wheel from python/ on that install's static library
# (found through its segue.pc), installs the wheel into a fresh venv made with Debian's
# python and --system-site-packages (numpy, Pillow, PyAV, pytest come from Debian), and
# runs pytest from outside the source tree so that `import segue` is the installed one.
# The frames are held to the C library's own, through its shared build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

install_missing_packages g++ cmake ninja-build pkg-config binutils python3 python3-dev python3-venv python3-pip \
  python3-setuptools python3-wheel python3-pybind11 python3-numpy python3-pil python3-av python3-pytest python3-mypy ffmpeg

root=$PWD
python=/usr/bin/python3   # Debian's, whose packages these are (not a pyenv one on PATH)

bash scripts/build.sh python-library -DCMAKE_BUILD_TYPE=Release \
  -DSEGUE_BUILD_TOOLS=OFF -DSEGUE_BUILD_TESTS=OFF -DSEGUE_BUILD_BENCH=OFF
rm -rf build/python
cmake --install build/python-library --prefix "$root/build/python/prefix" >/dev/null

echo "-- wheel"
PKG_CONFIG_PATH=$root/build/python/prefix/lib/pkgconfig \
  "$python" -m pip wheel --no-build-isolation --no-index --no-deps --quiet python/ -w build/python/dist
rm -rf python/build python/src/*.egg-info   # what the in-tree build leaves
ls build/python/dist

echo "-- venv"
"$python" -m venv --system-site-packages build/python/venv
build/python/venv/bin/python -m pip install --no-index --no-deps --quiet build/python/dist/segue_transitions-*.whl

echo "-- pytest"
mkdir -p build/python/run
(cd build/python/run &&
  SEGUE_C_LIBRARY=$root/build/python-library/library/libsegue.so SEGUE_README=$root/README.md \
    ../venv/bin/python -m pytest -p no:cacheprovider -q "$root/python/tests")
