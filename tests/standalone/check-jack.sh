#!/usr/bin/env bash
# The Linux standalone plays through JACK: a JACK server of its own starts
# with the dummy driver, the standalone starts set to JACK (its settings file
# in a scratch home), and its audio outputs must appear among the server's
# ports. Its MIDI input is ALSA's, which a2jmidid (or PipeWire) shows among
# JACK's ports; that part is checked only where the machine has an ALSA
# sequencer. Exits 77, which ctest reports as skipped, only where no JACK
# server can start. Needs a display (the test command runs under Xvfb).
# Usage: check-jack.sh STANDALONE EDITION
set -uo pipefail
standalone=$1 edition=$2
work=$(mktemp -d)
server=plimosynth-test-$$
export JACK_DEFAULT_SERVER=$server JACK_NO_AUDIO_RESERVATION=1
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# wait_for PORT_PATTERN: whether jack_lsp lists a matching port within ten seconds.
wait_for() {
    for _ in $(seq 50); do
        jack_lsp 2>/dev/null | grep -qE "$1" && return 0
        sleep 0.2
    done
    return 1
}

if ! command -v jackd > /dev/null; then
    echo "SKIPPED: no JACK server is installed (Debian's jackd2)"
    exit 77
fi
jackd --no-realtime -n "$server" -d dummy -r 44100 -p 512 > "$work/jackd.log" 2>&1 &
pids+=($!)
if ! wait_for '^system:playback_1$'; then
    echo "SKIPPED: no JACK server could start here:"
    tail -n 5 "$work/jackd.log"
    exit 77
fi

mkdir -p "$work/home/.config"
cat > "$work/home/.config/$edition.settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""
                 audioDeviceRate="44100.0" audioDeviceBufferSize="512"/>
  </VALUE>
</PROPERTIES>
EOF
HOME=$work/home "$standalone" > "$work/standalone.log" 2>&1 &
pids+=($!)

status=0
if wait_for '^plimosynth:out_2$'; then
    echo "the standalone's outputs in JACK: $(jack_lsp | grep '^plimosynth:' | tr '\n' ' ')"
else
    echo "FAIL: the standalone's audio outputs do not appear among the JACK server's ports:"
    jack_lsp
    tail -n 20 "$work/standalone.log"
    status=1
fi

if [ -c /dev/snd/seq ] && command -v a2jmidid > /dev/null; then
    a2jmidid -e > "$work/a2j.log" 2>&1 &
    pids+=($!)
    if wait_for "^a2j:$edition .*\(playback\)"; then
        echo "its MIDI input in JACK: $(jack_lsp | grep "^a2j:$edition" | tr '\n' ' ')"
    else
        echo "FAIL: the standalone's MIDI input does not appear among the JACK server's ports"
        jack_lsp
        status=1
    fi
else
    echo "(not checked: the MIDI input, which JACK shows through a2jmidid; this machine has no ALSA sequencer)"
fi

exit $status
