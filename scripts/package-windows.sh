#!/usr/bin/env bash
# Builds Segue for 32- and 64-bit Windows and packs one zip per architecture with CPack
# (see cmake/SeguePackaging.cmake): the plug-in DLLs (stripped) in plugins/, the
# library as bin/segue.dll with its import library lib/libsegue.dll.a (and the static
# lib/libsegue_static.a), the headers in include/segue/, the host contract
# (docs/host-contract.md), the licence (with the notice of the sine code) as LICENSE, segue.pc
# and the CMake package.
# The zips land in build-win32/ and build-win64/ as segue-plugins-win32.zip and
# segue-plugins-win64.zip. Environment: as for scripts/test-windows.sh.
set -euo pipefail
source "$(dirname "$0")/lib/windows-common.sh"
cd "$repo_root"

install_windows_deps


# A host author's first step with a zip: unpack it and build a C program against its
# CMake package (tests/consumer and docs/example.c), linking segue.dll through its
# import library.
build_consumer_against_zip() {
  local architecture=$1 zip_file=$2
  local check
  check=$(build_dir_of "$architecture")/zip-consumer
  rm -rf "$check"
  mkdir -p "$check"
  unzip -q "$zip_file" -d "$check"
  cmake -S tests/consumer -B "$check/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$(toolchain_of "$architecture")" \
    -DSegue_DIR="$check/segue-plugins-$architecture/lib/cmake/Segue" \
    -DSEGUE_EXAMPLE_SOURCE="$repo_root/docs/example.c" >/dev/null
  cmake --build "$check/build" >/dev/null
  echo "built tests/consumer and docs/example.c against $zip_file"
}

for architecture in "${windows_architectures[@]}"; do
  configure_windows "$architecture"
  mapfile -t plugins < <(plugin_names_of "$architecture")
  build_windows "$architecture" "${plugins[@]}" segue_library segue_library_static >/dev/null
  dir=$(build_dir_of "$architecture")
  # The DLL a host links must import nothing but Windows' own libraries.
  bash scripts/check-library-dll.sh "$dir/library/segue.dll"
  zip_file=$dir/segue-plugins-$architecture.zip
  rm -f "$zip_file"
  (cd "$dir" && cpack -G ZIP --config CPackConfig.cmake >/dev/null)
  echo "wrote $zip_file: $(unzip -Z1 "$zip_file" | grep -v '/$' | sed "s|^segue-plugins-$architecture/||" |
                           tr '\n' ' ')"
  build_consumer_against_zip "$architecture" "$zip_file"
done
