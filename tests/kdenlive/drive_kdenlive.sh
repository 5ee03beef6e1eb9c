#!/usr/bin/env bash
# Drives Kdenlive headless on a project: opens it under Xvfb on a D-Bus session of its own,
# with a scratch HOME, config and temporary folder, so that no first-run wizard, crash
# question or earlier state comes in; shows the Compositions list filtered to "Segue" and
# saves a screenshot of it; then has Kdenlive write its render playlist for the project
# (D-Bus scriptRender, whose name dialog is answered with Return) and quits (exitApp).
#
#   drive_kdenlive.sh PROJECT.kdenlive WORK_DIR DATA_HOME FREI0R_PATH
#
# DATA_HOME is the XDG_DATA_HOME whose kdenlive/transitions holds the descriptions. Writes
# WORK_DIR/render.mlt (the playlist Kdenlive made), WORK_DIR/compositions.png and
# WORK_DIR/kdenlive.log; exits non-zero, saying which step failed, when one does.
set -uo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 PROJECT.kdenlive WORK_DIR DATA_HOME FREI0R_PATH" >&2
  exit 2
fi
project=$(realpath "$1")
work=$(realpath -m "$2")
data_home=$(realpath "$3")
frei0r_path=$4

# Inside the X server and the D-Bus session: the steps themselves.
if [ "${SEGUE_KDENLIVE_INSIDE:-}" != 1 ]; then
  mkdir -p "$work"
  export SEGUE_KDENLIVE_INSIDE=1
  # A fixed screen: the Compositions tab is clicked where Kdenlive's first layout puts it.
  exec timeout 300 xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" \
    dbus-run-session -- bash "$0" "$@"
fi

scratch=$work/scratch
rm -rf "$scratch"
mkdir -p "$scratch/home"
# The sockets Kdenlive's helpers listen on live in the runtime and temporary folders, whose
# paths must stay short (a socket's path has room for 107 bytes).
short=$(mktemp -d /tmp/segue-kdenlive.XXXXXX)
trap 'rm -rf "$short"' EXIT
mkdir -p "$short/runtime" "$short/tmp"
chmod 700 "$short/runtime"
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_CACHE_HOME=$scratch/home/.cache
export XDG_RUNTIME_DIR=$short/runtime TMPDIR=$short/tmp XDG_DATA_HOME=$data_home
export FREI0R_PATH=$frei0r_path SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
log=$work/kdenlive.log

fail() {
  echo "kdenlive: $*" >&2
  echo "-- the last lines Kdenlive wrote ($log):" >&2
  tail -n 30 "$log" >&2
  kill "$kdenlive" 2>/dev/null
  exit 1
}

cd "$scratch" || exit 1
kdenlive --config kdenliverc-segue "$project" >"$log" 2>&1 &
kdenlive=$!

# Until the window's title names the project: the document is open.
name=$(basename "$project" .kdenlive)
for _ in $(seq 120); do
  kill -0 "$kdenlive" 2>/dev/null || fail "it ended before opening $project"
  xdotool search --name "^$name" >/dev/null 2>&1 && break
  # The first-run check shows its warnings (a missing optional program, say) in a dialog
  # that waits for OK; the warnings stay in the log.
  welcome=$(xdotool search --name "^Welcome to Kdenlive" 2>/dev/null | head -n 1)
  if [ -n "$welcome" ]; then
    echo "kdenlive: its first-run check warned; answered OK" >&2
    xdotool windowfocus --sync "$welcome" && sleep 0.5 && xdotool key Return
  fi
  sleep 1
done
xdotool search --name "^$name" >/dev/null 2>&1 || fail "it did not open $project within two minutes"
service=org.kde.kdenlive-$kdenlive
window=/kdenlive/MainWindow_1
# Until the timeline has been built from the project: a D-Bus call comes back only once
# the main loop is free again.
for _ in $(seq 60); do
  timeout 5 qdbus "$service" "$window" org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
  sleep 1
done
sleep 2

# The Compositions tab, its search box, "Segue".
xdotool mousemove 81 392 click 1
sleep 1
xdotool mousemove 140 76 click 1
sleep 0.5
xdotool type --delay 40 "Segue"
sleep 2
import -window root -crop 1050x770+0+0 "$work/compositions.png" || fail "no screenshot"

# The render playlist: scriptRender opens the render dialog and asks the rendering's name.
timeout 60 qdbus "$service" "$window" scriptRender "" >/dev/null 2>&1 &
for _ in $(seq 30); do
  dialog=$(xdotool search --name "Delayed Rendering" 2>/dev/null | head -n 1)
  [ -n "$dialog" ] && break
  sleep 1
done
[ -n "${dialog:-}" ] || fail "scriptRender showed no rendering dialog"
xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool key Return
playlist=""
for _ in $(seq 30); do
  playlist=$(find "$scratch/home" -path '*kdenlive-renderqueue/*.mlt' 2>/dev/null | head -n 1)
  [ -n "$playlist" ] && break
  sleep 1
done
[ -n "$playlist" ] || fail "it wrote no render playlist"
sleep 1
cp "$playlist" "$work/render.mlt"

timeout 10 qdbus "$service" "$window" exitApp >/dev/null 2>&1
for _ in $(seq 30); do
  kill -0 "$kdenlive" 2>/dev/null || exit 0
  sleep 1
done
kill "$kdenlive" 2>/dev/null
echo "kdenlive: it did not quit when asked; stopped" >&2
exit 0
