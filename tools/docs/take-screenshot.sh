#!/usr/bin/env bash
# Starts a standalone program in the X display of the caller (Xvfb), waits
# for its window, saves the editor part of it (the 1200 x 900 at its
# bottom right, inside the window's 4-pixel resizing frame) as a PNG, and
# closes the program.
# Usage: take-screenshot.sh PROGRAM NAME OUT.png
set -euo pipefail
program=$1 name=$2 out=$3

"$program" &
app=$!
trap 'kill $app 2>/dev/null || true' EXIT
window=""
for attempt in $(seq 1 30); do
    window=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 1
done
[ -n "$window" ] || { echo "no window of $name"; exit 1; }
sleep 3
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window "$window" -crop "1200x900+$((WIDTH - 1204))+$((HEIGHT - 904))" +repage "png:$out"
