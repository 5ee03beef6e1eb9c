# What scripts/test-windows.sh and scripts/package-windows.sh share; sourced, not run.
# SEGUE_WINDOWS_BUILD_ROOT: where build-win32/ and build-win64/ go (default: the repository).
# SEGUE_JOBS: parallel build jobs (default: every processor).

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_root=${SEGUE_WINDOWS_BUILD_ROOT:-$repo_root}
build_jobs=${SEGUE_JOBS:-$(nproc)}
source "$repo_root/scripts/lib/packages.sh"
windows_architectures=(win32 win64)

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

# Configures and builds one architecture, all of it or the targets named.
build_windows() {
  local architecture=$1
  shift
  configure_windows "$architecture" &&
    cmake --build "$(build_dir_of "$architecture")" -j "$build_jobs" ${1:+--target "$@"}
}

# Configures one architecture. Both build their tests. The 32-bit DLLs are built with the
# plain forms only: the machines that test them run 32-bit code under an emulator that
# cannot run the AVX2 forms right, and only code that ran in a test ships.
configure_windows() {
  local architecture=$1 vector_forms=ON
  [ "$architecture" = win32 ] && vector_forms=OFF
  cmake -S "$repo_root" -B "$(build_dir_of "$architecture")" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$(toolchain_of "$architecture")" \
    -DCMAKE_BUILD_TYPE=Release -DSEGUE_BUILD_TOOLS=OFF -DSEGUE_BUILD_BENCH=OFF \
    -DSEGUE_BUILD_TESTS=ON -DSEGUE_VECTOR_FORMS=$vector_forms >/dev/null
}

# The plug-ins a configured build makes, a name a line, from its list of effects.
plugin_names_of() { cut -d' ' -f1 "$(build_dir_of "$1")/segue_effects.txt"; }

# Where a built plug-in DLL lies: in its folder, as the build's list of effects says.
plugin_dll() {
  local folder
  folder=$(awk -v name="$2" '$1 == name { print $2 }' "$(build_dir_of "$1")/segue_effects.txt")
  echo "$(build_dir_of "$1")/$folder/$2.dll"
}
