#!/usr/bin/env bash
# Starts a Windows standalone under Wine (inside Xvfb), waits for its window,
# saves a screenshot, checks the window holds the 1200 x 900 editor, then
# closes it from its close button and expects a clean exit.
# usage: standalone-smoke.sh EXE NAME SCREENSHOT
# Exit codes: 0 passed, 1 failed, 2 the program died while starting.
set -u
exe=$1 name=$2 screenshot=$3

wine "$exe" &
app=$!
window=""
for attempt in $(seq 1 60); do
    kill -0 $app 2>/dev/null || { echo "the program died while starting"; exit 2; }
    window=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 1
done
if [ -z "$window" ]; then echo "FAIL: no window"; kill $app; exit 1; fi

sleep 4
kill -0 $app 2>/dev/null || { echo "FAIL: the program died after opening its window"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $WIDTH x $HEIGHT at $X, $Y"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot"
if [ "$WIDTH" -lt 1200 ] || [ "$HEIGHT" -lt 900 ]; then echo "FAIL: window smaller than the editor"; kill $app; exit 1; fi

# JUCE draws its own title bar; its close button sits at the top right.
xdotool mousemove $((X + WIDTH - 20)) $((Y + 15)) click 1
for attempt in $(seq 1 30); do
    kill -0 $app 2>/dev/null || break
    sleep 1
done
if kill -0 $app 2>/dev/null; then echo "FAIL: did not close"; kill $app; exit 1; fi
wait $app
code=$?
echo "closed with exit code $code"
exit $code
