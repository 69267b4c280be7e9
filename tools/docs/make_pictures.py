#!/usr/bin/python3
"""Draws the manual's pictures from sounds the synth renders itself.

usage: make_pictures.py RENDERER OUTPUT_FOLDER [SCREENSHOT.png]

Every sound is rendered with plimosynth-render; the pictures are drawn with
numpy and matplotlib and stored as small palette PNGs. The same inputs give
the same files: no randomness, fixed fonts, no time stamps.
"""
import io
import math
import os
import struct
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from PIL import Image, ImageDraw, ImageFont  # noqa: E402

RATE = 44100
GREEN = "#2e8b57"
GREY = "#555555"
LIGHT = "#9ccc9c"
ORANGE = "#d9822b"
BLUE = "#3b6fb6"

plt.rcParams.update({
    "font.family": "DejaVu Sans",
    "font.size": 8,
    "axes.titlesize": 8,
    "axes.spines.top": False,
    "axes.spines.right": False,
    "svg.hashsalt": "plimosynth",
})


class Renderer:
    """Runs plimosynth-render in a scratch folder and reads back its sound."""

    def __init__(self, program, scratch):
        self.program = program
        self.scratch = scratch
        self.count = 0

    def midi(self, events, name):
        """A type-0 MIDI file at 480 ticks per quarter note and 120 bpm from
        (seconds, status, data1, data2) events."""
        track = b""
        last = 0
        for seconds, status, data1, data2 in sorted(events, key=lambda e: e[0]):
            tick = int(round(seconds * 960))
            delta, last = tick - last, tick
            varlen = [delta & 0x7F]
            delta >>= 7
            while delta:
                varlen.insert(0, (delta & 0x7F) | 0x80)
                delta >>= 7
            track += bytes(varlen) + bytes([status, data1, data2])
        track += b"\x00\xff\x2f\x00"
        path = os.path.join(self.scratch, name + ".mid")
        with open(path, "wb") as f:
            f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
            f.write(b"MTrk" + struct.pack(">I", len(track)) + track)
        return path

    def item_names(self, parameter):
        """What the values of a stepped parameter stand for, as the synth names them."""
        listing = subprocess.run([self.program, "--list-items"], check=True, capture_output=True, text=True).stdout
        return [line.split("\t")[2] for line in listing.splitlines() if line.split("\t")[0] == parameter]

    def render(self, midi, settings=(), edition="plimosynth55", state=None, tail=0.5, channels=1):
        self.count += 1
        out = os.path.join(self.scratch, "render-%d.wav" % self.count)
        command = [self.program, "--midi", midi, "--out", out, "--edition", edition, "--tail", str(tail),
                   "--channels", str(channels)]
        if state:
            command += ["--state", state]
        for setting in settings:
            command += ["--set", setting]
        subprocess.run(command, check=True)
        return read_wav(out)


def read_wav(path):
    data = open(path, "rb").read()
    offset = 12
    while offset + 8 <= len(data):
        chunk, size = data[offset:offset + 4], struct.unpack("<I", data[offset + 4:offset + 8])[0]
        if chunk == b"data":
            return np.frombuffer(data[offset + 8:offset + 8 + size], dtype="<f4").astype(np.float64)
        offset += 8 + size + (size & 1)
    raise SystemExit("no data in " + path)


def save(figure, path, colours=48):
    """Stores a figure as a palette PNG: small, and the same bytes every time."""
    buffer = io.BytesIO()
    figure.savefig(buffer, format="png", dpi=100, metadata={"Software": None})
    plt.close(figure)
    buffer.seek(0)
    store(Image.open(buffer), path, colours)


def store(image, path, colours):
    image = image.convert("RGB").quantize(colors=colours, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    image.save(path, optimize=True)


def spectrum_db(samples, start, length):
    window = np.hanning(length)
    block = samples[start:start + length] * window
    magnitude = np.abs(np.fft.rfft(block)) / (window.sum() / 2)
    frequencies = np.fft.rfftfreq(length, 1.0 / RATE)
    return frequencies, 20 * np.log10(np.maximum(magnitude, 1e-7))


def harmonics(samples, start, fundamental, top):
    """The level of each harmonic of a held note, up to a top frequency."""
    frequencies, levels = spectrum_db(samples, start, 16384)
    step = frequencies[1]
    peaks = []
    for k in range(1, int(top / fundamental) + 1):
        around = slice(int((k - 0.3) * fundamental / step), int((k + 0.3) * fundamental / step) + 1)
        peaks.append(levels[around].max())
    return np.arange(1, len(peaks) + 1) * fundamental, np.array(peaks)


def spectrogram(axes, samples, top=8000, floor=-90):
    length, hop = 2048, 256
    window = np.hanning(length)
    frames = [samples[i:i + length] * window for i in range(0, len(samples) - length, hop)]
    magnitude = np.abs(np.fft.rfft(np.array(frames), axis=1)) / (window.sum() / 2)
    levels = 20 * np.log10(np.maximum(magnitude, 1e-7)).T
    bins = int(top * length / RATE)
    duration = len(frames) * hop / RATE
    axes.imshow(levels[:bins], origin="lower", aspect="auto", cmap="magma", vmin=floor, vmax=-10,
                extent=(0, duration, 0, top / 1000), interpolation="nearest")
    axes.set_xlabel("seconds")
    axes.set_ylabel("kHz")


def held_note(renderer, note=57, velocity=100, seconds=1.0, name="held"):
    return renderer.midi([(0.0, 0x90, note, velocity), (seconds, 0x80, note, 0)], "%s-%d-%d" % (name, note, velocity))


def oscillator_types(renderer, out):
    """Each wave type on a held A3: two cycles of its wave at the default
    settings and with "Osc Grease" or "Osc Gravy" turned up, and its spectrum."""
    midi = held_note(renderer)
    period = RATE / 220.0
    start = int(RATE * 0.6)
    for index, name in enumerate(renderer.item_names("type")):
        base = ["type=%d" % index, "bassoff=0", "greaseKeyboard=0"]
        waves = [
            ("default", renderer.render(midi, base), GREEN),
            ('"Osc Grease" 1', renderer.render(midi, base + ["mod=1"]), ORANGE),
            ('"Osc Gravy" 1', renderer.render(midi, base + ["sharp=1"]), BLUE),
        ]
        figure, (wave_axes, spectrum_axes) = plt.subplots(1, 2, figsize=(6.4, 1.7), gridspec_kw={"width_ratios": [1, 1.2]})
        span = int(round(2 * period))
        time = np.arange(span) / RATE * 1000
        for label, samples, colour in waves:
            wave_axes.plot(time, samples[start:start + span], color=colour, linewidth=1.0, label=label)
        wave_axes.set_xlabel("ms")
        wave_axes.set_yticks([])
        wave_axes.legend(loc="upper right", fontsize=6, frameon=False, handlelength=1)
        frequencies, levels = spectrum_db(waves[0][1], start, 8192)
        spectrum_axes.plot(frequencies / 1000, levels, color=GREEN, linewidth=0.7)
        spectrum_axes.set_xlim(0, 8)
        spectrum_axes.set_ylim(-100, -10)
        spectrum_axes.set_xlabel("kHz")
        spectrum_axes.set_ylabel("dB")
        figure.suptitle('"%s"' % name, x=0.01, ha="left", fontsize=9)
        figure.tight_layout()
        save(figure, os.path.join(out, "type-%02d.png" % index))


def tone_filters(renderer, out):
    """The bright "Saw 2" on A2 through each tone filter, in each edition, and the bass cut."""
    midi = held_note(renderer, note=45)
    start = int(RATE * 0.5)
    source = ["type=13", "bassoff=0", "cutoffKeyboard=0"]
    runs = [
        ("no tone filter", ["filterType=2"], GREY),
        ('"Rozez Aruv", Cutoff 0.05', ["filterType=0", "cutoff=0.05"], GREEN),
        ('"Rozez Aruv", Cutoff 0.05, Resonance 0.9', ["filterType=0", "cutoff=0.05", "resonance=0.9"], ORANGE),
        ('"Smooth Zorpa", Cutoff 0.05', ["filterType=1", "cutoff=0.05"], BLUE),
    ]
    for edition in ("plimosynth55", "plimosynth10"):
        figure, axes = plt.subplots(figsize=(6.4, 2.2))
        for label, settings, colour in runs:
            frequencies, levels = harmonics(renderer.render(midi, source + settings, edition), start, 110.0, 10000)
            axes.plot(frequencies / 1000, levels, color=colour, linewidth=1.2, label=label)
        axes.set_xlim(0, 10)
        axes.set_ylim(-110, -10)
        axes.set_xlabel("kHz")
        axes.set_ylabel("dB")
        axes.set_title('%s: the harmonics of "Saw 2" on A2 (110 Hz)' % edition, loc="left")
        axes.legend(fontsize=6, frameon=False, loc="upper right")
        figure.tight_layout()
        save(figure, os.path.join(out, "filters-%s.png" % edition), colours=32)

    # The bass cut follows the note, so it is shown as what it takes from the
    # lowest harmonics as "Bassoff" rises.
    amounts = np.round(np.arange(0.0, 1.01, 0.1), 1)
    levels = np.array([harmonics(renderer.render(midi, source + ["bassoff=%g" % value]), start, 110.0, 440)[1]
                       for value in amounts])
    figure, axes = plt.subplots(figsize=(6.4, 1.9))
    for k, colour in ((0, GREEN), (1, ORANGE), (2, BLUE)):
        axes.plot(amounts, levels[:, k] - levels[0, k], color=colour, linewidth=1.2, marker="o", markersize=3,
                  label=("fundamental", "2nd harmonic", "3rd harmonic")[k])
    axes.set_xlabel('"Bassoff"')
    axes.set_ylabel("dB")
    axes.set_title('The bass cut: what it takes from the lowest harmonics of a note (here A2)', loc="left")
    axes.legend(fontsize=6, frameon=False, loc="lower left")
    figure.tight_layout()
    save(figure, os.path.join(out, "bass-cut.png"), colours=32)


def envelopes(renderer, out):
    """The amplitude envelope of a sine note, and the filter envelope moving
    "Rozez Aruv" over a saw."""
    midi = renderer.midi([(0.0, 0x90, 57, 127), (1.6, 0x80, 57, 0)], "envelope")
    settings = ["type=14", "bassoff=0", "attack=0.3", "decay=0.5", "sustain=0.25", "release=0.6"]
    samples = renderer.render(midi, settings, tail=0.8)
    hop = 220
    peaks = np.array([np.abs(samples[i:i + hop]).max() for i in range(0, len(samples) - hop, hop)])
    time = np.arange(len(peaks)) * hop / RATE
    figure, axes = plt.subplots(figsize=(6.4, 1.9))
    axes.plot(time, peaks / peaks.max(), color=GREEN, linewidth=1.2)
    for x, label in ((0.15, "Linear Attack\n0.3 s"), (0.55, "Decay 0.5 s"), (1.15, "Sustain\n-12 dB"),
                     (1.9, "Release 0.6 s")):
        axes.text(x, 1.05, label, ha="center", va="bottom", fontsize=7, color=GREY)
    for x in (0.3, 0.8, 1.6):
        axes.axvline(x, color=LIGHT, linewidth=0.8, linestyle="--")
    axes.set_ylim(0, 1.35)
    axes.set_xlabel("seconds (at 44100 Hz)")
    axes.set_ylabel("level")
    axes.set_title("Amplitude envelope: a held note released at 1.6 s", loc="left")
    figure.tight_layout()
    save(figure, os.path.join(out, "amplitude-envelope.png"))

    midi = renderer.midi([(0.0, 0x90, 45, 127), (2.0, 0x80, 45, 0)], "filter-envelope")
    settings = ["type=13", "bassoff=0", "cutoffKeyboard=0", "filterType=1", "cutoff=0.005", "resonance=1",
                "filtAmount=1", "filtAttack=0.1", "filtAttackShape=0.3", "filtDecay=0.2", "filtDecayShape=0.3",
                "filtSustain=0.3", "filtRelease=0.5", "decay=10", "sustain=1", "release=0.8"]
    samples = renderer.render(midi, settings, tail=1.0)
    figure, axes = plt.subplots(figsize=(6.4, 2.0))
    spectrogram(axes, samples, top=4000, floor=-80)
    axes.set_title('Filter envelope on "Smooth Zorpa": attack 0.5 s, decay 1 s, sustain 0.3, release 0.5 s after 2 s', loc="left")
    figure.tight_layout()
    save(figure, os.path.join(out, "filter-envelope.png"), colours=48)


def presets(renderer, out, folder):
    """A spectrogram of each saved sound playing a short phrase."""
    phrase = [(0.0, 0x90, 48, 100), (0.0, 0x90, 55, 90), (0.0, 0x90, 64, 95), (1.2, 0x80, 48, 0),
              (1.2, 0x80, 55, 0), (1.2, 0x80, 64, 0), (1.3, 0x90, 60, 110), (1.3, 0x90, 67, 80),
              (2.3, 0x80, 60, 0), (2.3, 0x80, 67, 0)]
    midi = renderer.midi(phrase, "phrase")
    for edition in sorted(os.listdir(folder)):
        if not os.path.isdir(os.path.join(folder, edition)):
            continue
        for name in sorted(os.listdir(os.path.join(folder, edition))):
            samples = renderer.render(midi, edition=edition, state=os.path.join(folder, edition, name), tail=0.8)
            figure, axes = plt.subplots(figsize=(6.4, 1.6))
            spectrogram(axes, samples)
            axes.set_title("%s (%s): a chord, then a fifth" % (name[:-len(".state")], edition), loc="left")
            figure.tight_layout()
            save(figure, os.path.join(out, "preset-%s.png" % name[:-len(".state")]), colours=48)


def annotated_window(screenshot, out):
    """The real editor with its areas numbered (bounds of the 1200 x 900 layout)."""
    image = Image.open(screenshot).convert("RGB")
    draw = ImageDraw.Draw(image)
    font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 22)
    areas = [
        ((35, 22, 870, 132), "1"),     # sound: Osc Gravy .. Gain
        ((60, 137, 1140, 247), "2"),   # amplitude envelope
        ((35, 242, 1164, 352), "3"),   # filter envelope
        ((452, 352, 1140, 462), "4"),  # gravy and cutoff amounts
        ((770, 462, 1164, 572), "5"),  # grease amounts and Detune
        ((603, 567, 1185, 627), "6"),  # the three lists
        ((12, 798, 1188, 888), "7"),   # on-screen keyboard
    ]
    for (left, top, right, bottom), label in areas:
        draw.rectangle((left, top, right, bottom), outline=(255, 140, 0), width=3)
        draw.ellipse((left - 14, top - 14, left + 14, top + 14), fill=(255, 140, 0))
        draw.text((left, top), label, fill=(0, 0, 0), font=font, anchor="mm")
    image = image.resize((image.width * 3 // 4, image.height * 3 // 4), Image.Resampling.LANCZOS)
    store(image, os.path.join(out, "window.png"), 64)


def main():
    program, out = sys.argv[1], sys.argv[2]
    screenshot = sys.argv[3] if len(sys.argv) > 3 else None
    here = os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        renderer = Renderer(program, scratch)
        oscillator_types(renderer, out)
        tone_filters(renderer, out)
        envelopes(renderer, out)
        presets(renderer, out, os.path.join(here, "..", "..", "presets"))
    if screenshot:
        annotated_window(screenshot, out)


if __name__ == "__main__":
    main()
