#!/usr/bin/env bash
# Measures what presenting the picture costs the real program: starts talo (a release build) on a virtual
# X server, loads the busy Genesis program of bench/programs/busy_frame.s through File, Load Genesis ROM,
# (the frame-rate display is on by default), and prints the CPU of the process (user + system, in % of one core)
# over a window of seconds in each render mode, windowed and full screen, with the frame rate that the
# program's own frame-rate text shows at the end of the window. SDL's dummy sound driver takes its
# period of samples every whole millisecond below the period's length (512 samples every 11 ms instead of
# 11.6), so the program, which runs its frames by the sound played, shows about 63 frames a second
# instead of 60; the last column scales the figure to the 60 frames a second of a real device.
# Usage: bench/present_cpu.sh [talo executable] [screen sizes...]
#   default executable: build/release/host/talo (built like scripts/run when missing)
#   default screens: 1920x1080 3840x2160 (windowed figures are taken on the first one)
# Environment: TALO_MEASURE_SECONDS (default 20), TALO_SETTLE_SECONDS (default 3), TALO_SHOTS (a folder
# that receives a screenshot at the end of each window).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
talo=${1:-$root/build/release/host/talo}
shift || true
screens=("$@")
[ ${#screens[@]} -gt 0 ] || screens=(1920x1080 3840x2160)
if [ ! -x "$talo" ]; then
    cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALO_SANITIZE=OFF \
        -DTALO_TESTS=OFF >/dev/null
    cmake --build "$root/build/release" --target talo -j "$(nproc)" >/dev/null
fi
talo=$(realpath "$talo")
for tool in xvfb-run xdotool gdb m68k-linux-gnu-as m68k-linux-gnu-ld; do
    command -v "$tool" >/dev/null || { echo "present_cpu.sh: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
m68k-linux-gnu-as -m68000 -o "$work/busy_frame.o" "$root/bench/programs/busy_frame.s"
m68k-linux-gnu-ld -Ttext=0 --entry=0 --oformat=binary -o "$work/busy_frame.bin" "$work/busy_frame.o"

run_screen() { # screen size, whether to measure windowed too
    local screen=$1 windowed=$2
    (cd "$work" && env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
        xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
      set -u
      talo=$1 rom=$2 screen=$3 windowed=$4 seconds=$5 settle=$6 shots=$7
      hz=$(getconf CLK_TCK)
      "$talo" 2>talo.log &
      pid=$!
      trap "kill -TERM $pid 2>/dev/null" EXIT
      window=""
      for _ in $(seq 50); do
        window=$(xdotool search --name "^Talo " 2>/dev/null | head -1) && [ -n "$window" ] && break
        sleep 0.2
      done
      [ -n "$window" ] || { echo "no Talo window"; exit 1; }
      sleep 1
      xdotool mousemove --window "$window" 100 100 click 1
      sleep 0.5
      xdotool key ctrl+g
      sleep 1.5
      xdotool type --delay 5 "$rom"
      xdotool key Return
      sleep 1
      ticks() { awk "{ print \$14 + \$15 }" "/proc/$pid/stat"; }
      fps() { gdb -p "$pid" -batch -ex "printf \"fps=%s\\n\", (char*)&AppFpsText" 2>/dev/null | sed -n "s/^fps=//p"; }
      shot() { [ -z "$shots" ] || import -window root "$shots/$1.png"; }
      measure() { # label
        sleep "$settle"
        local before after
        before=$(ticks)
        sleep "$seconds"
        after=$(ticks)
        shot "${1// /_}"
        local cpu rate
        cpu=$(echo "($after - $before) * 100 / $hz / $seconds" | bc -l)
        rate=$(fps)
        printf "%-22s %6.1f %% of a core   %s frames/s   %s\n" "$1" "$cpu" "$rate" \
          "$(awk -v cpu="$cpu" -v rate="$rate" \
            "BEGIN { if (rate + 0 > 0) printf \"%.1f %% at 60 frames/s\", cpu * 60 / rate }")"
      }
      names=(Normal Double Scanlines TV)
      if [ "$windowed" = 1 ]; then
        for mode in 1 2 3 4; do
          xdotool key "alt+$mode"
          measure "windowed ${names[mode-1]}"
        done
      fi
      xdotool key Escape
      for mode in 1 2 3 4; do
        xdotool key "alt+$mode"
        measure "$screen ${names[mode-1]}"
      done
      kill -TERM "$pid"
      wait "$pid"
    ' measure "$talo" "$work/busy_frame.bin" "$screen" "$windowed" "${TALO_MEASURE_SECONDS:-20}" \
        "${TALO_SETTLE_SECONDS:-3}" "${TALO_SHOTS:-}")
}

echo "talo: $talo"
first=1
for screen in "${screens[@]}"; do
    run_screen "$screen" "$first"
    first=0
done
