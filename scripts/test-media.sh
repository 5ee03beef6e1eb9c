#!/usr/bin/env bash
# segue on media made by others (tests/media/check_media.py): the sample clips of Debian's
# opencv-doc (MPEG-4 with AC3 sound, MS-MPEG4v3, Cinepak, in AVI) and photos of
# mate-backgrounds (a 5640x3172 progressive JPEG among them). Both packages are fetched
# with apt-get download into build/media/debs and only the files used are unpacked, flat,
# into build/media/clips and build/media/photos: neither is installed (opencv-doc alone
# would install 274 MB). Installs ffmpeg (ffprobe) and exiftool when missing. Uses
# build/release's segue (scripts/build.sh release). Exits 77, saying "skipped", when a
# package cannot be fetched or installed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

skipped() {
  echo "media: skipped: $*"
  exit 77
}

segue=build/release/tools/segue/segue
if [ ! -x "$segue" ]; then
  echo "media: $segue is not built (bash scripts/build.sh release -DCMAKE_BUILD_TYPE=Release)" >&2
  exit 1
fi
install_missing_packages ffmpeg libimage-exiftool-perl python3 || skipped "ffmpeg and exiftool are not installed"

media=build/media
mkdir -p "$media/debs"
# Unpacks the files of PACKAGE whose paths end as PATTERNS into FOLDER, without their
# folders, fetching the package once.
unpack() {
  local package=$1 folder=$2
  shift 2
  local deb
  deb=$(ls "$media/debs/${package}"_*.deb 2>/dev/null | head -n 1 || true)
  if [ -z "$deb" ]; then
    (cd "$media/debs" && apt-get -qq -o APT::Sandbox::User="$(id -un)" download "$package") || skipped "$package cannot be fetched"
    deb=$(ls "$media/debs/${package}"_*.deb | head -n 1)
  fi
  rm -rf "$folder"
  mkdir -p "$folder"
  dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$folder" --wildcards --transform='s|.*/||' "${@/#/*/}"
}
unpack opencv-doc "$media/clips" Megamind.avi vtest.avi tree.avi
unpack mate-backgrounds "$media/photos" Elephants_5640x3172.jpg Dune.jpg LadyBird.jpg Gulp.png

python3 tests/media/check_media.py "$segue" "$media/clips" "$media/photos" "$media/work"
