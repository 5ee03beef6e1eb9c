#!/usr/bin/env bash
# Builds the plug-in DLLs for 32- and 64-bit Windows and packs one zip per architecture:
# the DLLs (stripped), the host contract (from the README) and the header
# segue/cgeffect.h.
# The zips land in build-win32/ and build-win64/ as segue-plugins-win32.zip and
# segue-plugins-win64.zip. Environment: as for scripts/test-windows.sh.
set -euo pipefail
source "$(dirname "$0")/windows-common.sh"
cd "$repo_root"

install_windows_deps

# The README's section for host authors, up to the next section.
host_contract() {
  awk '/^## The contract for host authors/ {inside = 1; sub(/^## /, "# ")}
       inside && /^## / {exit}
       inside' README.md
}
contract=$(host_contract)
if [ -z "$contract" ]; then
  echo "the README has no section 'The contract for host authors'" >&2
  exit 1
fi

plugins=()
for name in "${plugin_names[@]}"; do
  if plugin_written "$name"; then plugins+=("$name"); else echo "skip $name: no sources yet"; fi
done

for architecture in "${windows_architectures[@]}"; do
  build_windows "$architecture" "${plugins[@]}" >/dev/null
  dir=$(build_dir_of "$architecture")
  staging=$dir/package/segue-plugins-$architecture
  rm -rf "$dir/package"
  mkdir -p "$staging"
  for name in "${plugins[@]}"; do
    cp "$(plugin_dll "$architecture" "$name")" "$staging/"
    # The symbols are for debugging; hosts need only the export table.
    "$(triple_of "$architecture")-strip" --strip-unneeded "$staging/$name.dll"
  done
  printf '%s\n' "$contract" >"$staging/host-contract.md"
  cp include/segue/cgeffect.h "$staging/"
  zip_file=$dir/segue-plugins-$architecture.zip
  rm -f "$zip_file"
  (cd "$dir/package" && zip -q -r -X "$zip_file" "segue-plugins-$architecture")
  echo "wrote $zip_file: $(cd "$staging" && ls | tr '\n' ' ')"
done
