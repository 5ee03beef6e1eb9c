# What scripts/test-windows.sh and scripts/package-windows.sh share; sourced, not run.
# SEGUE_WINDOWS_BUILD_ROOT: where build-win32/ and build-win64/ go (default: the repository).
# SEGUE_JOBS: parallel build jobs (default: every processor).

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_root=${SEGUE_WINDOWS_BUILD_ROOT:-$repo_root}
build_jobs=${SEGUE_JOBS:-$(nproc)}
source "$repo_root/scripts/packages.sh"
windows_architectures=(win32 win64)
plugin_names=(flip_black flip_white ripple clock split)

# Installs what the Windows builds and their tests need, when missing.
install_windows_deps() {
  local packages=(cmake ninja-build g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686
                  binutils-mingw-w64-x86-64 googletest newlib-source wine64 zip "$@")
  install_missing_packages "${packages[@]}"
}

build_dir_of() { echo "$build_root/build-$1"; }

triple_of() {
  case $1 in
    win32) echo i686-w64-mingw32 ;;
    win64) echo x86_64-w64-mingw32 ;;
  esac
}

toolchain_of() { echo "$repo_root/cmake/toolchain-$(triple_of "$1").cmake"; }

# Configures and builds one architecture, all of it or the targets named. Both build
# their tests. The 32-bit DLLs are built with the plain forms only: the machines that
# test them run 32-bit code under an emulator that cannot run the AVX2 forms right, and
# only code that ran in a test ships.
build_windows() {
  local architecture=$1 vector_forms=ON
  shift
  [ "$architecture" = win32 ] && vector_forms=OFF
  local dir
  dir=$(build_dir_of "$architecture")
  cmake -S "$repo_root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$(toolchain_of "$architecture")" \
    -DCMAKE_BUILD_TYPE=Release -DSEGUE_BUILD_TOOLS=OFF -DSEGUE_BUILD_BENCH=OFF \
    -DSEGUE_BUILD_TESTS=ON -DSEGUE_VECTOR_FORMS=$vector_forms >/dev/null &&
    cmake --build "$dir" -j "$build_jobs" ${1:+--target "$@"}
}

# The folder holding a plug-in's sources, relative to the repository.
plugin_source_dir() {
  case $1 in
    flip_*) echo flip ;;
    *) echo "$1" ;;
  esac
}

# Whether a plug-in's sources exist yet.
plugin_written() { [ -f "$repo_root/$(plugin_source_dir "$1")/CMakeLists.txt" ]; }

# Where a built plug-in DLL lies.
plugin_dll() { echo "$(build_dir_of "$1")/$(plugin_source_dir "$2")/$2.dll"; }
