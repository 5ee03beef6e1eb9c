#!/usr/bin/env bash
# Builds Segue for 32- and 64-bit Windows and packs one zip per architecture with CPack
# (see cmake/SeguePackaging.cmake): the five plug-in DLLs (stripped) in plugins/, the
# library as bin/segue.dll with its import library lib/libsegue.dll.a (and the static
# lib/libsegue_static.a), the headers in include/segue/, the host contract from the README
# as host-contract.md, segue.pc and the CMake package.
# The zips land in build-win32/ and build-win64/ as segue-plugins-win32.zip and
# segue-plugins-win64.zip. Environment: as for scripts/test-windows.sh.
set -euo pipefail
source "$(dirname "$0")/windows-common.sh"
cd "$repo_root"

install_windows_deps

plugins=()
for name in "${plugin_names[@]}"; do
  if plugin_written "$name"; then plugins+=("$name"); else echo "skip $name: no sources yet"; fi
done

for architecture in "${windows_architectures[@]}"; do
  build_windows "$architecture" "${plugins[@]}" segue_library segue_library_static >/dev/null
  dir=$(build_dir_of "$architecture")
  # The DLL a host links must import nothing but Windows' own libraries.
  bash scripts/check-library-dll.sh "$dir/library/segue.dll"
  zip_file=$dir/segue-plugins-$architecture.zip
  rm -f "$zip_file"
  (cd "$dir" && cpack -G ZIP --config CPackConfig.cmake >/dev/null)
  echo "wrote $zip_file: $(unzip -Z1 "$zip_file" | grep -v '/$' | sed "s|^segue-plugins-$architecture/||" |
                           tr '\n' ' ')"
done
