#!/usr/bin/env bash
# The Python package's tests, twice: on a release libsegue, and on one built with
# AddressSanitizer and UndefinedBehaviorSanitizer (the extension too), so that a read or
# write outside an array fails the tests. Each time: builds libsegue (the library alone)
# into build/NAME and installs it into build/NAME/prefix; builds the wheel from python/ on
# that install's static library (found through its segue.pc); installs the wheel into a
# fresh venv made with Debian's python and --system-site-packages (numpy, Pillow, PyAV,
# pytest, hypothesis and mypy come from Debian); and runs pytest from outside the source
# tree, so that `import segue` is the installed package. The frames are held to the C
# library's own, through the build's shared libsegue. The random calls (hypothesis, in
# child interpreters) run from a fixed seed, a bounded number of examples each.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

install_missing_packages g++ cmake ninja-build pkg-config binutils python3 python3-dev python3-venv python3-pip \
  python3-setuptools python3-wheel python3-pybind11 python3-numpy python3-pil python3-av python3-pytest \
  python3-mypy python3-hypothesis ffmpeg

root=$PWD
python=/usr/bin/python3   # Debian's, whose packages these are (not a pyenv one on PATH)

# build_library NAME [CMAKE-OPTION...]: libsegue alone into build/NAME, installed into build/NAME/prefix.
build_library() {
  local name=$1
  shift
  bash scripts/build.sh "$name" -DSEGUE_BUILD_TOOLS=OFF -DSEGUE_BUILD_TESTS=OFF -DSEGUE_BUILD_BENCH=OFF "$@"
  rm -rf "build/$name/prefix"
  cmake --install "build/$name" --prefix "$root/build/$name/prefix" >/dev/null
}

# wheel_into_venv NAME: the wheel on build/NAME's library into build/NAME/dist, installed
# into a fresh venv build/NAME/venv. CFLAGS and LDFLAGS reach the extension's compiler.
wheel_into_venv() {
  local name=$1
  rm -rf "build/$name/dist" "build/$name/venv"
  PKG_CONFIG_PATH=$root/build/$name/prefix/lib/pkgconfig \
    "$python" -m pip wheel --no-build-isolation --no-index --no-deps --quiet python/ -w "build/$name/dist"
  rm -rf python/build python/src/*.egg-info   # what the in-tree build leaves
  "$python" -m venv --system-site-packages "build/$name/venv"
  "build/$name/venv/bin/python" -m pip install --no-index --no-deps --quiet "build/$name/dist"/segue_transitions-*.whl
}

# run_pytest NAME [PYTEST-OPTION...]: the suite from build/NAME/run with build/NAME/venv's python.
run_pytest() {
  local name=$1
  shift
  mkdir -p "build/$name/run"
  (cd "build/$name/run" &&
    SEGUE_C_LIBRARY=$root/build/$name/library/libsegue.so SEGUE_README=$root/README.md \
      SEGUE_PYTHON_README=$root/python/README.md \
      PROPERTY_SEED=20270104 PROPERTY_EXAMPLES=1000 \
      ../venv/bin/python -m pytest -p no:cacheprovider -q "$@" "$root/python/tests")
}

echo "-- release"
build_library python -DCMAKE_BUILD_TYPE=Release
wheel_into_venv python
ls build/python/dist
run_pytest python

echo "-- AddressSanitizer and UndefinedBehaviorSanitizer"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
build_library python-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEGUE_SANITIZE=ON
CFLAGS=$sanitize LDFLAGS="-fsanitize=address,undefined" wheel_into_venv python-sanitize
# Python itself is not instrumented: the sanitizers' runtimes are loaded first, and Python's
# own allocations at exit are not counted as leaks. The stubs' checks (mypy) run above.
LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)" ASAN_OPTIONS=detect_leaks=0 \
  run_pytest python-sanitize --ignore="$root/python/tests/test_types.py"
