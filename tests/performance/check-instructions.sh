#!/usr/bin/env bash
# Counts the instructions per frame that the processor spends (callgrind,
# repeatable to the last digit) in the renderer on three patterns, on the
# baseline path (SSE2 on x86-64), and fails when one rises more than 5 % above the figure that
# docs/performance.md states in its table of guarded figures, or when a count
# cannot be made. Where valgrind cannot run at all it says so and exits 77,
# which ctest reports as skipped.
# Usage: check-instructions.sh RENDERER SOURCE_DIR
set -uo pipefail
render=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

if ! valgrind --tool=callgrind --version > /dev/null 2>&1; then
    echo "SKIPPED: valgrind cannot run here, so the instruction counts are not checked"
    exit 77
fi

# figure KEY: the number in the row "| KEY | N |" of the guarded figures.
figure() { sed -n "s/^| $1 | \([0-9.]*\) |.*/\1/p" "$source/docs/performance.md"; }

# measure PATTERN TAIL [--set ...]: instructions per frame inside processBlock,
# or nothing (and the reason on stderr) when the count could not be made.
measure() {
    local pattern=$1 tail=$2
    shift 2
    rm -f "$work/cg.out" "$work/out.wav"
    if ! PLIMOSYNTH_PATH=baseline valgrind --tool=callgrind --collect-atstart=no \
            --toggle-collect='plimosynth2::processBlock*' --callgrind-out-file="$work/cg.out" \
            "$render" --midi "$source/bench/$pattern.mid" --out "$work/out.wav" --tail "$tail" "$@" \
            > "$work/log" 2>&1; then
        echo "callgrind or the renderer failed:" >&2
        tail -n 5 "$work/log" >&2
        return
    fi
    /usr/bin/python3 - "$work/cg.out" "$work/out.wav" <<'EOF'
import re, struct, sys
try:
    summary = re.search(rb"^summary: (\d+)$", open(sys.argv[1], "rb").read(), re.M)
    data = open(sys.argv[2], "rb").read()
    at = 12
    while data[at:at + 4] != b"data":
        at += 8 + struct.unpack("<I", data[at + 4:at + 8])[0]
    frames = struct.unpack("<I", data[at + 4:at + 8])[0] // 8
    if summary is None or int(summary.group(1)) == 0 or frames == 0:
        raise ValueError("no instructions or no frames were counted")
    print("%.2f" % (int(summary.group(1)) / frames))
except Exception as error:
    print("the count could not be read: %s" % error, file=sys.stderr)
EOF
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
    elif [ -z "$measured" ]; then
        echo "FAIL: $key: the instructions could not be counted"
        status=1
    elif awk -v m="$measured" -v s="$stated" 'BEGIN { exit !(m > s * 1.05) }'; then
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
