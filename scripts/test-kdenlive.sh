#!/usr/bin/env bash
# The descriptions in Kdenlive itself: installs Debian's Kdenlive and what drives it
# headless (Xvfb, a D-Bus session, xdotool, ImageMagick's import) when missing, builds the
# frei0r plug-ins, their descriptions and the test, and runs it (tests/kdenlive_test.cpp).
# A step of its own: Kdenlive is a large install.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

# Kdenlive's timeline draws its mixes with QtQuick.Shapes, which its package leaves out;
# frei0r-plugins and mediainfo keep its first-run check from stopping on a warning.
install_missing_packages g++ cmake ninja-build pkg-config libgtest-dev libpng-dev frei0r-plugins-dev \
  kdenlive melt frei0r-plugins mediainfo qml-module-qtquick-shapes xvfb xauth dbus qdbus-qt5 xdotool imagemagick

cmake -S . -B build/kdenlive -G Ninja -DCMAKE_BUILD_TYPE=Release -DSEGUE_KDENLIVE_TESTS=ON -DSEGUE_BUILD_BENCH=OFF \
  -DSEGUE_BUILD_TOOLS=OFF >/dev/null
cmake --build build/kdenlive -j "$(nproc)" --target segue_kdenlive_tests
ctest --test-dir build/kdenlive -L kdenlive --output-on-failure
