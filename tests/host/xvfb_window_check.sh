#!/usr/bin/env bash
# Drives the real program on a virtual X server with key presses, as a user without a window manager
# would (or under the window manager given as second argument): Alt+H, A opens the about box and Enter
# closes it; the keyboard focus must then be back on the main window, so that Alt+1 makes the picture
# 320x240. Esc must then make the window cover the screen, Alt+2 keep it so, and Esc give it back its
# windowed size (640x480 now) at its place.
# SIGTERM ends the program through its shutdown (exit status 0). Screenshots stay in $TALO_SHOTS when set.
# Arguments: the talo executable [, a window manager command].
set -euo pipefail
talo=$(realpath "$1")
wm=${2:-}
work=$(mktemp -d)
trap 'tail -5 "$work/talo.log" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  talo=$1 wm=$2 shots=$3
  fail() { echo "FAIL: $*"; kill -TERM "$pid" 2>/dev/null; exit 1; }
  shot() { [ -n "$shots" ] && import -window root "$shots/$1.png" || true; }
  if [ -n "$wm" ]; then $wm >/dev/null 2>&1 & sleep 1; fi
  "$talo" 2>talo.log &
  pid=$!
  window=""
  for _ in $(seq 50); do
    window=$(xdotool search --name "^Talo " 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || fail "no Talo window"
  sleep 1
  # A user clicks into the window first; then every key goes to it.
  xdotool mousemove --window "$window" 100 100 click 1
  sleep 0.5
  xdotool key alt+h
  sleep 0.5
  xdotool key a
  sleep 1
  shot about
  about=$(xdotool search --name "^About Talo$" 2>/dev/null | head -1)
  [ -n "$about" ] || fail "Alt+H, A opened no about box"
  xdotool key Return
  sleep 1
  xdotool search --name "^About Talo$" >/dev/null 2>&1 && fail "Enter did not close the about box"
  focus=$(xdotool getwindowfocus 2>/dev/null || echo none)
  [ "$focus" = "$window" ] || fail "the focus went to $focus, not to the main window $window"
  size() { xdotool getwindowgeometry "$window" | grep Geometry | grep -oE "[0-9]+x[0-9]+"; }
  place() { xdotool getwindowgeometry "$window" | grep Position | grep -oE "[0-9]+,[0-9]+"; }
  large=$(size)
  xdotool key alt+1
  sleep 1
  shot normal
  normal=$(size)
  case "$normal" in 320x*) ;; *) fail "Alt+1 after the about box did nothing: the window is $normal" ;; esac
  at=$(place)
  xdotool key Escape
  sleep 1
  shot full_screen
  full=$(size)
  [ "$full" = 1024x768 ] || fail "full screen is $full, not the screen (1024x768)"
  xdotool key alt+2
  sleep 1
  [ "$(size)" = 1024x768 ] || fail "Alt+2 in full screen left $(size)"
  xdotool key Escape
  sleep 1
  shot windowed
  after=$(size)
  [ "$after" = "$large" ] || fail "back from full screen the window is $after, not $large"
  [ "$(place)" = "$at" ] || fail "back from full screen the window is at $(place), not at $at"
  echo "window $large, after Alt+1 $normal at $at, full screen $full, windowed again $after at $(place)"
  kill -TERM "$pid"
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "talo ended with status $status"
' check "$talo" "$wm" "${TALO_SHOTS:-}"
echo OK
