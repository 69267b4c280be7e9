#!/usr/bin/env bash
# Counts the instructions per frame that the processor spends (callgrind,
# repeatable to the last digit) in the renderer on three patterns, on the
# SSE2 baseline, and fails when one rises more than 5 % above the figure that
# docs/performance.md states in its table of guarded figures.
# Usage: check-instructions.sh RENDERER SOURCE_DIR
set -uo pipefail
render=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# figure KEY: the number in the row "| KEY | N |" of the guarded figures.
figure() { sed -n "s/^| $1 | \([0-9.]*\) |.*/\1/p" "$source/docs/performance.md"; }

# measure PATTERN TAIL [--set ...]: instructions per frame inside processBlock.
measure() {
    local pattern=$1 tail=$2
    shift 2
    PLIMOSYNTH_BASELINE_ONLY=1 valgrind --tool=callgrind --collect-atstart=no --toggle-collect='plimosynth2::processBlock*' \
        --callgrind-out-file="$work/cg.out" "$render" --midi "$source/bench/$pattern.mid" --out "$work/out.wav" \
        --tail "$tail" "$@" > /dev/null 2>&1
    local frames
    frames=$(/usr/bin/python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
at = 12
while data[at:at + 4] != b"data":
    at += 8 + struct.unpack("<I", data[at + 4:at + 8])[0]
print(struct.unpack("<I", data[at + 4:at + 8])[0] // 8)' "$work/out.wav")
    echo "scale=2; $(sed -n 's/^summary: //p' "$work/cg.out") / $frames" | bc
}

check() {
    local key=$1
    shift
    local stated measured
    stated=$(figure "$key")
    measured=$(measure "$@")
    if [ -z "$stated" ]; then
        echo "FAIL: docs/performance.md states no guarded figure for \"$key\""
        status=1
    elif [ "$(echo "$measured > $stated * 1.05" | bc)" = 1 ]; then
        echo "FAIL: $key: $measured instructions per frame, more than 5 % above the stated $stated"
        status=1
    else
        echo "$key: $measured instructions per frame (stated $stated)"
    fi
}

check "poly8, default sound" poly8 0.5
check "hold1, FM4 through Rozez Aruv" hold1 2 --set type=15 --set filterType=0 --set cutoff=0.3
check "idle" idle 2

exit $status
