#!/usr/bin/env bash
# Starts the real program on a virtual X server, takes a screenshot of the whole screen and checks that
# the window's picture holds many grey levels (the TV static of the idle machine); then ends the program
# with SIGTERM, which must go through the shutdown sequence (exit status 0).
# Argument: the talo executable.
set -euo pipefail
talo=$(realpath "$1")
work=$(mktemp -d)
trap 'cat "$work/talo.log" 2>/dev/null | tail -5; rm -rf "$work"' EXIT
cd "$work"
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  "$1" 2>talo.log &
  pid=$!
  sleep 4
  import -window root shot.png
  xwininfo -root -tree >windows.txt
  kill -TERM "$pid"
  wait "$pid"
' check "$talo"
status=$?
[ "$status" -eq 0 ] || { echo "talo ended with status $status"; cat talo.log; exit 1; }
# The main window's geometry; its client area is the picture (4:3) at the bottom, under the menu bar.
geometry=$(grep -m1 '"Talo ' windows.txt | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' | head -1)
[ -n "$geometry" ] || { echo "no Talo window on the screen"; cat windows.txt; exit 1; }
IFS='x+' read -r w h x y <<<"$geometry"
ph=$((w * 3 / 4))
convert shot.png -crop "${w}x${ph}+${x}+$((y + h - ph))" +repage client.png
greys=$(convert client.png -colorspace Gray -format %k info:)
echo "window $geometry, client area ${w}x${ph}: $greys grey levels"
[ "$greys" -ge 16 ] || { echo "the window shows no TV static"; exit 1; }
echo OK
