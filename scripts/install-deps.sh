#!/usr/bin/env bash
# Installs the Debian packages that building and testing Segue needs, when missing.
# Usage: scripts/install-deps.sh [EXTRA-PACKAGE...]
set -euo pipefail
source "$(dirname "$0")/lib/packages.sh"

# g++ brings the sanitizers' runtimes (libasan8, libubsan1, libtsan2) through libgcc-12-dev.
packages=(g++ cmake ninja-build pkg-config libgtest-dev libbenchmark-dev libcli11-dev
          libpng-dev libjpeg-dev libwebp-dev libsdl2-dev libavformat-dev libavcodec-dev
          libswscale-dev libswresample-dev libavutil-dev libexif-dev libtiff-dev newlib-source clang libclang-rt-14-dev clang-format-14 dpkg-dev file
          melt frei0r-plugins-dev gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
          gstreamer1.0-plugins-bad "$@")

install_missing_packages "${packages[@]}"
