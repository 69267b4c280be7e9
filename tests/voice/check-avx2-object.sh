#!/usr/bin/env bash
# The AVX2 runs are right only while everything they call is inlined into
# them: a helper left out of line is compiled for the baseline and handed
# AVX2 vectors under another calling convention. So the AVX2 object may
# define no function but its entry points: the runs, envelopes and mix of
# the Avx2 instruction set, the dispatch to the runs (which passes only
# pointers and counts) and avx2Set. Fails, naming them, on any other.
# Usage: check-avx2-object.sh OBJECT...   (the voice library's objects)
set -uo pipefail

object=""
for candidate in "$@"; do
    case $candidate in *VoiceRunsAvx2.cpp.o | *VoiceRunsAvx2.cpp.obj) object=$candidate ;; esac
done
if [ -z "$object" ]; then
    echo "FAIL: no AVX2 object among the voice library's objects"
    exit 1
fi

if ! symbols=$(nm -C --defined-only "$object"); then
    echo "FAIL: nm could not read $object"
    exit 1
fi

functions=$(awk '$2 ~ /^[TtWwi]$/ { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' <<< "$symbols")
entry='^(void )?voice_runs::((\(anonymous namespace\)::Avx2::(run<|envelopes\(|mix\())|avx2Set\(\)|run(OfPlan|OfWave)<voice_runs::\(anonymous namespace\)::Avx2[,>])'
others=$(grep -Ev "$entry" <<< "$functions")
count=$(grep -cE "$entry" <<< "$functions")

if [ -n "$others" ]; then
    echo "FAIL: the AVX2 object defines functions that are not its entry points:"
    echo "$others"
    exit 1
fi

if [ "$count" -lt 4 ]; then
    echo "FAIL: the AVX2 object holds only $count entry points; expected the runs, envelopes, mix and avx2Set"
    exit 1
fi

echo "The AVX2 object defines only its $count entry points"
