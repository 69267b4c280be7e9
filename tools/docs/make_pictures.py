#!/usr/bin/python3
"""Draws the manual's pictures from sounds the synth renders itself.

usage: make_pictures.py RENDERER OUTPUT_FOLDER [SCREENSHOT.png [QUICK_START_SCREENSHOT.png]]
       make_pictures.py --quick-start-settings RENDERER SETTINGS_FILE

The second form writes the standalone program's settings file from which it
starts with the quick start's sound, for its screenshot.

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
from matplotlib.patches import FancyArrowPatch, FancyBboxPatch  # noqa: E402
from matplotlib.ticker import FixedLocator, FuncFormatter, MaxNLocator, NullFormatter  # noqa: E402
from PIL import Image, ImageDraw, ImageFont  # noqa: E402

RATE = 44100
GREEN = "#2e8b57"
GREY = "#555555"
LIGHT = "#9ccc9c"
ORANGE = "#d9822b"
BLUE = "#3b6fb6"
PURPLE = "#8e44ad"
ZERO = "#b0b0b0"
# Line colours a small palette must not shift, or one curve could take
# another's colour; and the greys between black and white that the edges of
# text and thin lines take.
INKS = [tuple(int(colour[k:k + 2], 16) for k in (1, 3, 5))
        for colour in ("#ffffff", "#000000", GREEN, GREY, LIGHT, ORANGE, BLUE, PURPLE, ZERO,
                       "#2a2a2a", "#808080", "#d8d8d8")]
# The boxes of the signal path: a stage, a side path, the way in and out.
STAGE_FILL, SIDE_FILL, END_FILL = "#eef6ee", "#fdf1e5", "#f0f0f0"
FILLS = [tuple(int(colour[k:k + 2], 16) for k in (1, 3, 5)) for colour in (STAGE_FILL, SIDE_FILL, END_FILL)]

# The tone filters' cutoff in each edition, as a factor of the one the
# knobs give (processor/Edition.cpp).
TONE_CUTOFF_SCALE = {"plimosynth55": 1.0, "plimosynth10": 0.05}

# The wave types whose wave the filter envelope moves ("Filter Decay" makes
# their shimmer last), with or without a tone filter.
WAVES_READING_FILTER_ENVELOPE = ("FM3", "FM4")

# What the processor multiplies a held note by before it is heard: the voice
# takes 0.15 x velocity, and "Gain" is 0.5 at its default.
VOICE_GAIN = 0.15
DEFAULT_GAIN = 0.5

plt.rcParams.update({
    "font.family": "DejaVu Sans",
    "font.size": 8,
    "axes.titlesize": 8,
    "axes.labelsize": 7.5,
    "xtick.labelsize": 7,
    "ytick.labelsize": 7,
    "legend.fontsize": 7,
    "axes.spines.top": False,
    "axes.spines.right": False,
    "svg.hashsalt": "plimosynth",
})

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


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

    def parameter_values(self, edition, state):
        """Every parameter's plain value in a saved state, by its ID."""
        listing = subprocess.run([self.program, "--edition", edition, "--state", state, "--list-params"],
                                 check=True, capture_output=True, text=True).stdout
        values = {}
        for line in listing.splitlines():
            fields = line.split("\t")
            values[fields[0]] = float(fields[4].split(" ", 1)[1])
        return values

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


def save(figure, path, colours=48, keep=()):
    """Stores a figure as a palette PNG: small, and the same bytes every time."""
    buffer = io.BytesIO()
    figure.savefig(buffer, format="png", dpi=100, metadata={"Software": None})
    plt.close(figure)
    buffer.seek(0)
    store(Image.open(buffer), path, colours, keep)


def store(image, path, colours, keep=()):
    """Reduces an image to a palette of so many colours. The colours to keep
    are in it whatever else the picture holds: a colour scale's few steps
    would otherwise be merged where they cover little of the picture."""
    image = image.convert("RGB")
    chosen = image.quantize(colors=colours - len(keep), method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    if keep:
        # Each pixel takes the nearest colour exactly (PIL's own mapping to a
        # given palette looks colours up roughly, and would shift white).
        palette = np.array(list(keep) + [tuple(colour) for colour in
                                         np.reshape(chosen.getpalette()[:3 * (colours - len(keep))], (-1, 3))])
        pixels = np.asarray(image, dtype=np.int32).reshape(-1, 3)
        nearest = np.empty(len(pixels), dtype=np.uint8)
        for first in range(0, len(pixels), 65536):
            block = pixels[first:first + 65536]
            distance = ((block[:, None, :] - palette[None, :, :]) ** 2).sum(axis=2)
            nearest[first:first + 65536] = distance.argmin(axis=1)
        chosen = Image.fromarray(nearest.reshape(image.height, image.width), "P")
        chosen.putpalette([int(value) for value in palette.reshape(-1)])
    chosen.save(path, optimize=True)


def hertz(value, _position=None):
    """100, 1k, 10k: frequencies as a musician reads them off a panel."""
    if value >= 1000:
        return "%gk" % (value / 1000)
    return "%g" % value


def hertz_text(value):
    """A frequency to three significant figures: 1000, 459, 22.5."""
    return "%.3g" % value if value < 1000 else "%d" % round(value)


def frequency_axis(axes, low, high, which="x"):
    """A logarithmic frequency axis in Hz from low to high."""
    axis = axes.xaxis if which == "x" else axes.yaxis
    (axes.set_xscale if which == "x" else axes.set_yscale)("log")
    (axes.set_xlim if which == "x" else axes.set_ylim)(low, high)
    marks = [f for f in (20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000) if low <= f <= high]
    axis.set_major_locator(FixedLocator(marks))
    axis.set_major_formatter(FuncFormatter(hertz))
    axis.set_minor_formatter(NullFormatter())
    (axes.set_xlabel if which == "x" else axes.set_ylabel)("frequency (Hz)")


def zero_line(axes):
    axes.axhline(0.0, color=ZERO, linewidth=0.7, zorder=0.5)


def spectrum_db(samples, start, length):
    """The level of each frequency in a stretch of sound, in dB: a full-scale
    sine reads 0 dB."""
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


def spectrogram(figure, axes, samples, low=50.0, high=10000.0, floor=-100.0, top=-20.0):
    """Level over time and frequency on a logarithmic frequency axis. Low notes
    need long windows to be told apart, high ones short windows to keep their
    onsets sharp, so each band of rows is read from the window that suits it."""
    hop = 441
    rows = 150
    edges = np.geomspace(low, high, rows + 1)
    centres = np.sqrt(edges[:-1] * edges[1:])
    count = len(samples) // hop
    levels = np.empty((rows, count))
    lengths = np.where(centres < 300.0, 8192, np.where(centres < 1200.0, 4096, 2048))
    for length in (8192, 4096, 2048):
        chosen = np.nonzero(lengths == length)[0]
        if len(chosen) == 0:
            continue
        # Each window is centred on its moment, so every band keeps the same time axis.
        window = np.hanning(length)
        padded = np.concatenate([np.zeros(length // 2), samples, np.zeros(length // 2)])
        frames = np.lib.stride_tricks.sliding_window_view(padded, length)[::hop][:count]
        magnitude = np.abs(np.fft.rfft(frames * window, axis=1)) / (window.sum() / 2)
        step = RATE / length
        for r in chosen:
            first, last = int(math.ceil(edges[r] / step)), int(math.floor(edges[r + 1] / step))
            if last >= first:
                row = magnitude[:, first:last + 1].max(axis=1)
            else:
                # A row narrower than a bin reads between the two nearest bins.
                position = centres[r] / step
                below = int(position)
                fraction = position - below
                row = magnitude[:, below] * (1 - fraction) + magnitude[:, below + 1] * fraction
            levels[r] = 20 * np.log10(np.maximum(row, 1e-7))
    times = (np.arange(count + 1) - 0.5) * hop / RATE
    # Steps of 5 dB: the palette of the stored picture keeps every one of them,
    # so the colour bar reads true.
    colours = plt.get_cmap("magma", int(round((top - floor) / 5)))
    mesh = axes.pcolormesh(np.maximum(times, 0.0), edges, levels, cmap=colours, vmin=floor, vmax=top,
                           shading="flat", rasterized=True)
    frequency_axis(axes, low, high, which="y")
    axes.set_xlabel("time (s)")
    bar = figure.colorbar(mesh, ax=axes, pad=0.01, aspect=12)
    bar.set_label("level (dB)")
    bar.ax.tick_params(labelsize=7)
    bar.set_ticks(np.arange(floor, top + 1, 20))
    return [tuple(int(round(255 * value)) for value in colours(step)[:3]) for step in range(colours.N)]


def held_note(renderer, note=57, velocity=100, seconds=1.0, name="held"):
    return renderer.midi([(0.0, 0x90, note, velocity), (seconds, 0x80, note, 0)], "%s-%d-%d" % (name, note, velocity))


def oscillator_types(renderer, out):
    """Each wave type on a held A2 (220 Hz, MIDI note 57, named as the
    on-screen keyboard names it, middle C being C3): two cycles of its wave at the default
    settings and with "Osc Grease" or "Osc Gravy" turned up, and its spectrum.

    "Sustain" is 1 so that the note holds still at full level, and the waves
    are divided by what the voice and "Gain" multiply them by: the amplitude
    axis is then the oscillator's own, 1 for a full-scale sine."""
    velocity = 100
    midi = held_note(renderer, velocity=velocity)
    scale = VOICE_GAIN * velocity / 127.0 * DEFAULT_GAIN
    period = RATE / 220.0
    start = int(RATE * 0.6)
    span = int(round(2 * period))
    time = np.arange(span) / RATE * 1000
    for index, name in enumerate(renderer.item_names("type")):
        base = ["type=%d" % index, "bassoff=0", "greaseKeyboard=0", "sustain=1"]
        default = renderer.render(midi, base) / scale
        turned = [('"Osc Grease" 1', renderer.render(midi, base + ["mod=1"]) / scale, ORANGE, (0, (4, 1.5))),
                  ('"Osc Gravy" 1', renderer.render(midi, base + ["sharp=1"]) / scale, BLUE, (0, (1.2, 1.2)))]

        figure = plt.figure(figsize=(6.4, 2.1))
        wave_axes = figure.add_axes((0.085, 0.19, 0.36, 0.6))
        spectrum_axes = figure.add_axes((0.585, 0.19, 0.4, 0.6))
        zero_line(wave_axes)
        handles = [wave_axes.plot(time, default[start:start + span], color=GREEN, linewidth=1.6, label="default")[0]]
        unchanged = []
        for label, samples, colour, style in turned:
            # A knob that changes nothing would draw its curve exactly over
            # the default one: the panel says so instead.
            if np.array_equal(samples, default):
                unchanged.append(label)
                continue
            handles += wave_axes.plot(time, samples[start:start + span], color=colour, linewidth=1.1,
                                      linestyle=style, label=label)
        shown = np.concatenate([default[start:start + span]] + [s[start:start + span] for _, s, _, _ in turned])
        reach = max(0.1, np.abs(shown).max()) * 1.12
        wave_axes.set_ylim(-reach, reach)
        wave_axes.yaxis.set_major_locator(MaxNLocator(nbins=4, steps=[1, 2, 2.5, 5, 10], symmetric=True))
        wave_axes.set_xlim(0, time[-1])
        wave_axes.set_xlabel("time (ms)")
        wave_axes.set_ylabel("amplitude")
        figure.legend(handles=handles, loc="lower left", bbox_to_anchor=(0.075, 0.8), ncol=len(handles),
                      frameon=False, handlelength=2.2, columnspacing=1.2, handletextpad=0.5, borderaxespad=0.1)
        title = figure.text(0.01, 0.975, '"%s"' % name, ha="left", va="top", fontsize=9, fontweight="bold")
        if unchanged:
            figure.canvas.draw()
            right = title.get_window_extent().x1 / figure.bbox.width
            figure.text(right + 0.015, 0.972, "no change with " + ", nor with ".join(unchanged), ha="left", va="top",
                        fontsize=7.5, color=GREY, style="italic")

        # The harmonics as lines from the floor up to their levels: on a
        # logarithmic axis a full spectrum's upper harmonics would merge.
        peaks_at, peaks = harmonics(default, start, 220.0, 20000)
        spectrum_axes.vlines(peaks_at, -200, peaks, color=LIGHT, linewidth=0.8)
        spectrum_axes.plot(peaks_at, peaks, color=GREEN, linestyle="none", marker="o", markersize=2)
        frequency_axis(spectrum_axes, 100, 20000)
        spectrum_axes.set_ylim(-100, 10)
        spectrum_axes.yaxis.set_major_locator(FixedLocator([-100, -80, -60, -40, -20, 0]))
        spectrum_axes.set_ylabel("level (dB, full sine = 0)")
        spectrum_axes.set_title("its harmonics at the defaults", loc="left", fontsize=7, pad=4)
        save(figure, os.path.join(out, "type-%02d.png" % index), colours=24, keep=INKS)


def tone_filters(renderer, out):
    """The bright "Saw 2" on A1 (110 Hz) through each tone filter, in each
    edition, with the cutoff marked, and the bass cut."""
    midi = held_note(renderer, note=45)
    start = int(RATE * 0.5)
    source = ["type=13", "bassoff=0", "cutoffKeyboard=0"]
    # "no tone filter" and "Smooth Zorpa" can lie close together, so each run
    # has a line style and markers of its own besides its colour.
    runs = [
        ("no tone filter", ["filterType=2"], GREY, "-", None, 2.4),
        ('"Rozez Aruv", Cutoff 0.05', ["filterType=0", "cutoff=0.05"], GREEN, "-", "o", 1.0),
        ('"Rozez Aruv", Cutoff 0.05,\nResonance 0.9', ["filterType=0", "cutoff=0.05", "resonance=0.9"], ORANGE,
         (0, (1.5, 1.2)), "s", 1.2),
        ('"Smooth Zorpa", Cutoff 0.05', ["filterType=1", "cutoff=0.05"], BLUE, (0, (5, 2)), "v", 1.2),
    ]
    # Markers on harmonics evenly spread over the logarithmic axis.
    marked = sorted({int(round(k)) - 1 for k in np.geomspace(1, 90, 14)})
    for edition in ("plimosynth55", "plimosynth10"):
        figure = plt.figure(figsize=(6.4, 2.3))
        axes = figure.add_axes((0.085, 0.17, 0.56, 0.72))
        for label, settings, colour, style, marker, width in runs:
            frequencies, levels = harmonics(renderer.render(midi, source + settings, edition), start, 110.0, 10000)
            axes.plot(frequencies, levels, color=colour, linewidth=width, linestyle=style, marker=marker,
                      markersize=3.5, markevery=marked, markerfacecolor="white", label=label)
        # The cutoff the knobs give ("Cutoff" x 20 kHz, x the edition's
        # scale), where "Smooth Zorpa" has its corner, and where "Rozez
        # Aruv", which works at 96 kHz, has its corner at this rate.
        cutoff = 0.05 * 20000.0 * TONE_CUTOFF_SCALE[edition]
        for frequency, colour, text in (
                (cutoff, BLUE, "cutoff %s Hz" % hertz_text(cutoff)),
                (cutoff * RATE / 96000.0, GREEN, '"Rozez Aruv" %s Hz' % hertz_text(cutoff * RATE / 96000.0))):
            axes.axvline(frequency, color=colour, linewidth=0.9, linestyle=(0, (2, 2)), zorder=0.6)
            axes.text(frequency * 1.04, -117, text, ha="left", va="bottom", rotation=90, fontsize=6.5, color=colour)
        frequency_axis(axes, 20, 10000)
        axes.set_ylim(-120, -10)
        axes.set_ylabel("level of each harmonic (dB FS)")
        axes.set_title('%s: the harmonics of "Saw 2" on A1 (110 Hz)' % edition, loc="left")
        axes.legend(loc="upper left", bbox_to_anchor=(1.02, 1.0), frameon=False, handlelength=3, labelspacing=0.9)
        figure.text(0.665, 0.04, 'dashed: the cutoff, 0.05 x 20 kHz%s,\nwhere "Smooth Zorpa" has its corner,\n'
                    'and where "Rozez Aruv" (which works\nat 96 kHz) has its corner at 44.1 kHz'
                    % (" x 0.05" if TONE_CUTOFF_SCALE[edition] != 1.0 else ""),
                    ha="left", va="bottom", fontsize=6.5, color=GREY)
        save(figure, os.path.join(out, "filters-%s.png" % edition), colours=24, keep=INKS)

    # The bass cut follows the note, so it is shown as what it takes from the
    # lowest harmonics as "Bassoff" rises.
    amounts = np.round(np.arange(0.0, 1.01, 0.1), 1)
    levels = np.array([harmonics(renderer.render(midi, source + ["bassoff=%g" % value]), start, 110.0, 440)[1]
                       for value in amounts])
    figure = plt.figure(figsize=(6.4, 2.0))
    axes = figure.add_axes((0.085, 0.2, 0.65, 0.68))
    zero_line(axes)
    for k, colour, style, marker in ((0, GREEN, "-", "o"), (1, ORANGE, (0, (4, 1.5)), "s"), (2, BLUE, (0, (1.5, 1.2)), "v")):
        axes.plot(amounts, levels[:, k] - levels[0, k], color=colour, linewidth=1.2, linestyle=style, marker=marker,
                  markersize=3.5, label=("fundamental (110 Hz)", "2nd harmonic (220 Hz)", "3rd harmonic (330 Hz)")[k])
    axes.set_xlim(-0.02, 1.02)
    axes.set_xlabel('"Bassoff" setting')
    axes.set_ylabel("change in level (dB)")
    axes.set_title('The bass cut: what it takes from the lowest harmonics of a note (here A1)', loc="left")
    axes.legend(loc="upper left", bbox_to_anchor=(1.02, 1.0), frameon=False, handlelength=3)
    save(figure, os.path.join(out, "bass-cut.png"), colours=24, keep=INKS)


def amplitude_envelope(renderer, out):
    """The amplitude envelope of a sine note, read off the rendered sound."""
    midi = renderer.midi([(0.0, 0x90, 57, 127), (1.6, 0x80, 57, 0)], "envelope")
    settings = ["type=14", "bassoff=0", "attack=0.3", "decay=0.5", "sustain=0.25", "release=0.6"]
    samples = renderer.render(midi, settings, tail=0.8)
    hop = 220
    peaks = np.array([np.abs(samples[i:i + hop]).max() for i in range(0, len(samples) - hop, hop)])
    time = np.arange(len(peaks)) * hop / RATE
    figure = plt.figure(figsize=(6.4, 2.1))
    axes = figure.add_axes((0.085, 0.19, 0.83, 0.62))
    zero_line(axes)
    axes.plot(time, peaks / peaks.max(), color=GREEN, linewidth=1.4)
    for x, label in ((0.17, '"Linear Attack"\n0.3 s'), (0.55, '"Decay"\n0.5 s'), (1.2, '"Sustain" 0.25\n(-12 dB)'),
                     (1.9, '"Release"\n0.6 s')):
        axes.text(x, 1.04, label, ha="center", va="bottom", fontsize=7, color=GREY)
    for x in (0.3, 0.8, 1.6, 2.2):
        axes.axvline(x, color=LIGHT, linewidth=0.8, linestyle="--")
    axes.text(1.63, 0.45, "key let go", ha="left", va="center", fontsize=7, color=GREY)
    axes.set_ylim(-0.05, 1.25)
    axes.set_xlim(0, time[-1])
    axes.yaxis.set_major_locator(FixedLocator([0, 0.25, 0.5, 0.75, 1]))
    axes.set_xlabel("time (s, at 44100 Hz)")
    axes.set_ylabel("level (1 = full)")
    # The same levels in decibels on the right.
    decibels = axes.twinx()
    decibels.spines["right"].set_visible(True)
    decibels.set_ylim(axes.get_ylim())
    decibels.yaxis.set_major_locator(FixedLocator([10 ** (d / 20) for d in (0, -3, -6, -12, -20)]))
    decibels.yaxis.set_major_formatter(FuncFormatter(lambda v, _: "%.0f" % (20 * math.log10(v))))
    decibels.set_ylabel("level (dB)")
    figure.text(0.01, 0.975, "Amplitude envelope: a held note, let go at 1.6 s", ha="left", va="top",
                fontsize=8)
    save(figure, os.path.join(out, "amplitude-envelope.png"), colours=24, keep=INKS)


def curve_coefficient(samples, ratio):
    """The filter envelope's per-sample multiplier (voice/CurveEnvelope.h)."""
    return 0.0 if samples <= 0.0 else math.exp(-math.log((1.0 + ratio) / ratio) / samples)


def filter_envelope(knobs, note_off, seconds):
    """The filter envelope's level at every sample of a note let go at note_off
    seconds, stepped as the synth steps it: the knobs turned into segment
    lengths and target ratios in single precision as Oscillator.cpp does, then
    level = offset + level x coefficient in double precision, each segment
    stopping at its end level (1, the sustain level, 0). Also gives the sample
    on which each segment ended."""
    single = np.float32
    rate = single(RATE)
    attack_samples = float(single(knobs["filtAttack"]) * single(5.0) * rate)
    decay_samples = float(single(knobs["filtDecay"]) * single(5.0) * rate)
    release_samples = float(single(knobs["filtRelease"]) * rate)
    sustain = float(single(knobs["filtSustain"]))
    attack_ratio = max(float(single(knobs["filtAttackShape"]) / single(10.0)), 1.0e-9)
    release_ratio = max(float(single(knobs["filtDecayShape"]) * single(100.0)), 1.0e-9)
    attack_step = curve_coefficient(attack_samples, attack_ratio)
    decay_step = curve_coefficient(decay_samples, release_ratio)
    release_step = curve_coefficient(release_samples, release_ratio)
    attack_offset = (1.0 + attack_ratio) * (1.0 - attack_step)
    decay_offset = (sustain - release_ratio) * (1.0 - decay_step)
    release_offset = -release_ratio * (1.0 - release_step)

    off = int(round(note_off * RATE))
    levels = np.empty(int(round(seconds * RATE)))
    ends = {}
    level, segment = 0.0, "attack"
    for i in range(len(levels)):
        if i == off and segment != "idle":
            segment = "release"
        if segment == "attack":
            level = attack_offset + level * attack_step
            if level >= 1.0:
                level, segment, ends["attack"] = 1.0, "decay", i
        elif segment == "decay":
            level = decay_offset + level * decay_step
            if level <= sustain:
                level, segment, ends["decay"] = sustain, "sustain", i
        elif segment == "release":
            level = release_offset + level * release_step
            if level <= 0.0:
                level, segment, ends["release"] = 0.0, "idle", i
        levels[i] = level
    return levels, ends


def sine_amplitude(samples, frequency):
    """The amplitude of one sine in a sound, moment by moment (a lock-in
    reading over a 20 ms window)."""
    turn = np.exp(-2j * np.pi * frequency * np.arange(len(samples)) / RATE)
    window = np.hanning(883)
    return 2 * np.abs(np.convolve(samples * turn, window, mode="same")) / window.sum()


def check_filter_envelope(renderer, knobs, note_off, levels):
    """The curves are worked out rather than rendered, so each is held against
    the synth: a sine (E5) through "Smooth Zorpa" at "Resonance" 0.707 is a
    Butterworth low-pass whose cutoff the envelope moves, so the level the
    filter lets through, over the same note with no tone filter, must follow
    the response at the cutoff the computed envelope gives. The drawn curves
    pass within 0.007; one drawn for another setting of a shape knob misses by
    0.07 or more, unless the two settings draw alike ("Filt Decay Shp" 0.3 and
    1). The curves also matched, to the last bit, a C++ program stepping
    voice/CurveEnvelope.h set up as configureFilterEnvelope sets it up."""
    note = 76
    frequency = 440.0 * 2 ** ((note - 69) / 12)
    resonance = 0.707
    midi = renderer.midi([(0.0, 0x90, note, 127), (note_off, 0x80, note, 0)], "filter-envelope-check")
    settings = ["type=14", "bassoff=0", "sustain=1", "release=1", "cutoff=0.01", "resonance=%g" % resonance,
                "filtAmount=1", "filtVelocity=0", "cutoffKeyboard=0"]
    settings += ["%s=%g" % item for item in sorted(knobs.items())]
    filtered = renderer.render(midi, settings + ["filterType=1"], tail=0.5)
    plain = renderer.render(midi, settings + ["filterType=2"], tail=0.5)
    measured = sine_amplitude(filtered, frequency) / np.maximum(sine_amplitude(plain, frequency), 1e-12)
    length = min(len(measured), len(levels))

    # "Cutoff" x 20 kHz, raised by the envelope x "Filter Amount" x 10.
    cutoff = np.minimum(15000.0, 0.01 * 20000.0 * (1.0 + 10.0 * levels[:length]))
    x = (math.tan(math.pi * frequency / RATE) / np.tan(np.pi * cutoff / RATE)) ** 2
    expected = 1.0 / np.sqrt((1.0 - x) ** 2 + x / resonance ** 2)
    window = np.hanning(883)
    expected = np.convolve(expected, window, mode="same") / window.sum()
    # Past the first 50 ms, where the sound itself is still fading in, and
    # short of the end, where the reading window runs out.
    span = slice(int(0.05 * RATE), length - int(0.05 * RATE))
    worst = np.abs(measured[span] - expected[span]).max()
    if worst > 0.02:
        raise SystemExit("the filter envelope drawn for %s is not the synth's: off by %.3f" % (knobs, worst))
    return worst


def filter_envelope_picture(renderer, out):
    """The filter envelope over a note held for 2 s, for several settings of
    each shape knob."""
    times = {"filtAttack": 0.1, "filtDecay": 0.2, "filtSustain": 0.3, "filtRelease": 0.5}
    note_off, seconds = 2.0, 2.6
    panels = [
        ('"Flt Att Shape"', "filtAttackShape", (0.0, 0.05, 0.3, 1.0), {"filtDecayShape": 0.3}),
        ('"Filt Decay Shp"', "filtDecayShape", (0.001, 0.01, 0.3, 1.0), {"filtAttackShape": 0.3}),
    ]
    styles = [(PURPLE, (0, (1.2, 1.2))), (ORANGE, (0, (5, 2))), (GREEN, "-"), (BLUE, (0, (6, 1.5, 1.5, 1.5)))]
    figure = plt.figure(figsize=(6.4, 3.7))
    figure.text(0.01, 0.985, '"Filter Attack" 0.1 (0.5 s), "Filter Decay" 0.2 (1 s), "Filter Sustain" 0.3, '
                '"Filter Release" 0.5 (0.5 s); key let go at 2 s', ha="left", va="top", fontsize=7.5)
    for row, (title, knob, values, other) in enumerate(panels):
        axes = figure.add_axes((0.075, 0.56 - row * 0.45, 0.66, 0.33))
        zero_line(axes)
        for value, (colour, style) in zip(values, styles):
            knobs = dict(times, **other)
            knobs[knob] = value
            levels, ends = filter_envelope(knobs, note_off, seconds)
            check_filter_envelope(renderer, knobs, note_off, levels)
            time = np.arange(1, len(levels) + 1) / RATE
            axes.plot(time, levels, color=colour, linestyle=style, linewidth=1.3, label="%s %g" % (title, value))
            # Where the decay reaches the sustain level and the release 0.
            for segment in ("decay", "release"):
                if segment in ends:
                    axes.plot(time[ends[segment]], levels[ends[segment]], color=colour, marker="o", markersize=3)
        for x in (0.5, note_off):
            axes.axvline(x, color=LIGHT, linewidth=0.8, linestyle="--")
        for x, label in ((0.25, "attack"), (1.0, "decay"), (1.65, "sustain"), (2.3, "release")):
            axes.text(x, 1.06, label, ha="center", va="bottom", fontsize=7, color=GREY)
        axes.set_xlim(0, seconds)
        axes.set_ylim(-0.05, 1.18)
        axes.yaxis.set_major_locator(FixedLocator([0, 0.25, 0.5, 0.75, 1]))
        axes.set_ylabel("envelope level")
        axes.set_xlabel("time (s)")
        axes.legend(loc="upper left", bbox_to_anchor=(1.02, 1.0), frameon=False, handlelength=3.2,
                    title="%s, the other\nshape knob at 0.3" % title, title_fontsize=7, alignment="left")
    figure.text(0.765, 0.03, "dots: where the decay and\nthe release come to an end", ha="left", va="bottom",
                fontsize=7, color=GREY)
    save(figure, os.path.join(out, "filter-envelope.png"), colours=24, keep=INKS)


def sounds(folder):
    """The sounds in presets/presets.txt, in its order: (edition, file, name).
    Each takes a line "edition file settings..." and then an indented line
    "Name: description"."""
    found = []
    with open(os.path.join(folder, "presets.txt"), encoding="utf-8") as table:
        for line in table:
            if not line.strip() or line.startswith("#"):
                continue
            if line[0].isspace():
                edition, file, _ = found[-1]
                found[-1] = (edition, file, line.strip().split(":", 1)[0])
            else:
                edition, file = line.split()[:2]
                found.append((edition, file, None))
    return found


NOTE_NAMES = ("C", "C\u266f", "D", "D\u266f", "E", "F", "F\u266f", "G", "G\u266f", "A", "A\u266f", "B")


def note_name(note):
    """A MIDI note as the on-screen keyboard's labels name it: middle C (60) is C3."""
    return "%s%d" % (NOTE_NAMES[note % 12], note // 12 - 2)


def heard_notes(mode, keys):
    """The notes a "Hyperspace" mode (by its name) makes of keys played
    together from MIDI (processor/SpaceModes.cpp). Only the modes that
    rewrite each key on its own are known here: a sound in another mode
    would need its caption worked out anew."""
    if mode == "Normal":
        return list(keys)
    if mode == "QuixSpace":
        return [120 - key for key in keys]
    if mode == "5thBelow":
        return sorted({note for key in keys for note in (key - 7, key)})
    raise SystemExit('no caption for a sound in the "%s" mode' % mode)


def presets(renderer, out, folder):
    """A spectrogram of each saved sound playing a chord and then, once the
    chord's release has died away, a fifth. Both are held long enough for
    the sound's attack and filter envelope to show, and the render goes on
    until the fifth's release has died away too."""
    chord, fifth = ((48, 100), (55, 90), (64, 95)), ((60, 110), (67, 80))
    modes, types = renderer.item_names("space"), renderer.item_names("type")
    for edition, file, name in sounds(folder):
        state = os.path.join(folder, edition, file + ".state")
        values = renderer.parameter_values(edition, state)
        hold = max(1.2, values["attack"] + 0.5)
        # Where the filter envelope is heard (it moves a tone filter, or the
        # wave reads it), its rise, and its fall as far as the sustain level.
        moves_filter = values["filterType"] != 2 and (values["filtAmount"] > 0 or values["filtVelocity"] > 0)
        if moves_filter or types[int(values["type"])] in WAVES_READING_FILTER_ENVELOPE:
            rise, fall = 5 * values["filtAttack"], 5 * values["filtDecay"] * (1 - values["filtSustain"])
            hold = max(hold, rise + fall + 0.5)
        hold = round(hold, 1)
        # The amplitude envelope counts 44100 samples per second, the rate rendered at.
        release = values["release"]
        second = hold + release + 0.2
        events = [(0.0, 0x90, key, velocity) for key, velocity in chord] + \
                 [(hold, 0x80, key, 0) for key, _ in chord] + \
                 [(second, 0x90, key, velocity) for key, velocity in fifth] + \
                 [(second + hold, 0x80, key, 0) for key, _ in fifth]
        midi = renderer.midi(events, "phrase-" + file)
        samples = renderer.render(midi, edition=edition, state=state, tail=release + 0.3)

        def named(keys):
            return " ".join(note_name(key) for key in keys)

        mode = modes[int(values["space"])]
        chord_keys, fifth_keys = [key for key, _ in chord], [key for key, _ in fifth]
        if mode == "Normal":
            title = "%s (%s): a chord %s, then a fifth %s, each held %g s" % (
                name or file, edition, named(chord_keys), named(fifth_keys), hold)
        else:
            # The keys played and, on a line of its own, the notes they sound.
            title = '%s (%s), in "%s": keys %s, then %s, each held %g s\nsound %s, then %s' % (
                name or file, edition, mode, named(chord_keys), named(fifth_keys), hold,
                named(heard_notes(mode, chord_keys)), named(heard_notes(mode, fifth_keys)))
        figure = plt.figure(figsize=(6.4, 1.9 + 0.15 * title.count("\n")), layout="constrained")
        axes = figure.add_subplot()
        steps = spectrogram(figure, axes, samples, low=40.0)
        axes.set_title(title, loc="left")
        save(figure, os.path.join(out, "preset-%s.png" % file), colours=32, keep=steps)


def editor_layout(width=1200, height=900):
    """Where the editor's resized() (editor/PluginEditor.cpp) puts the controls
    a first sound needs, as (left, top, right, bottom) in the editor: rows of
    cells, each control an 80 x 100 box centred in its cell, label on top."""
    left, top, right, bottom = 12, 12, width - 12, height - 12
    eighth = int((right - left) * 0.125)
    sixth = int((right - left) / 6.0)

    def box(cell_left, cell_top, cell_width, cell_height):
        x = cell_left + (cell_width - 80) // 2
        y = cell_top + (cell_height - 100) // 2
        return x, y

    places = {}
    # First row, 130 high: "Osc Gravy", "Osc Grease", "Cutoff", ... from the left.
    for column, name in enumerate(("Osc Gravy", "Osc Grease", "Cutoff", "Resonance")):
        x, y = box(left + column * eighth, top, eighth, 130)
        places[name] = (x, y, x + 80, y + 100)
    # Rows of 100, 110 and 110 high, then the grease row, 110 high, from the right.
    grease_top = top + 130 + 100 + 110 + 110
    for column, name in enumerate(("grease Velocity", "grease Kboard", "Detune")):
        x, y = box(right - (column + 1) * eighth, grease_top, eighth, 110)
        places[name] = (x, y, x + 80, y + 100)
    # Then the lists, from the right.
    lists_top = grease_top + 110
    for column, name in enumerate(("Wave Type", "Hyperspace", "Filter Type")):
        x, y = box(right - (column + 1) * sixth, lists_top, sixth, 100)
        places[name] = (x - 45, y, x + 125, y + 50)
    places["keyboard"] = (left, bottom - 90, right, bottom)
    return places


# The quick start's first sound, as the manual's steps make it: "FM 2",
# "Rozez Aruv", "Cutoff" 0.05 and "Resonance" 0.6, "Osc Grease" 0.8 and
# "grease Kboard" 0, in plimosynth55. Its picture shows the window so set.
QUICK_START_EDITION = "plimosynth55"
QUICK_START = ["type=2", "filterType=0", "cutoff=0.05", "resonance=0.6", "mod=0.8", "greaseKeyboard=0"]

# JUCE's own base-64 alphabet (MemoryBlock::toBase64Encoding).
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64(data):
    """Bytes as JUCE's MemoryBlock::toBase64Encoding writes them: the length,
    a dot, then six bits to a character, taken from the lowest bits up."""
    value = int.from_bytes(data, "little")
    return "%d.%s" % (len(data), "".join(JUCE_BASE64[(value >> (6 * i)) & 63] for i in range((len(data) * 8 + 5) // 6)))


def quick_start_settings(program, settings):
    """A settings file for the standalone program from which it starts with
    the quick start's sound: the state the renderer saves, stored under the
    key where the program keeps the sound it had when it was closed."""
    with tempfile.TemporaryDirectory() as scratch:
        state = os.path.join(scratch, "quick-start.state")
        command = [program, "--edition", QUICK_START_EDITION, "--save-state", state]
        for setting in QUICK_START:
            command += ["--set", setting]
        subprocess.run(command, check=True)
        blob = open(state, "rb").read()
    os.makedirs(os.path.dirname(os.path.abspath(settings)), exist_ok=True)
    with open(settings, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n'
                '  <VALUE name="filterState" val="%s"/>\n</PROPERTIES>\n' % juce_base64(blob))


# The editor's yellow controls and grey ground, and the orange of the frames
# drawn over them: kept apart in the palette, or the controls would take
# the frames' colour.
WINDOW_INKS = [(255, 255, 0), (0x33, 0x33, 0x33), (255, 140, 0)]


def quick_start(screenshot, out):
    """The real editor, set as the quick start's steps leave it, with each
    control that a step names framed and numbered."""
    image = Image.open(screenshot).convert("RGB")
    # The editor paints its whole area this grey: a corner of another colour
    # means the screenshot is not cut to the editor, and the numbers would miss.
    if image.getpixel((0, 0)) != (0x33, 0x33, 0x33) or image.size != (1200, 900):
        raise SystemExit("%s is not the editor's 1200 x 900 area" % screenshot)
    draw = ImageDraw.Draw(image)
    font = ImageFont.truetype(FONT, 24)
    places = editor_layout(*image.size)
    # The number sits on the frame, clear of the control and its label: on
    # the corner of a list or the keyboard, halfway down the side of a knob.
    steps = [(1, "Wave Type", "corner"), (2, "Filter Type", "corner"), (3, "Cutoff", "side"), (3, "Resonance", "side"),
             (4, "Osc Grease", "side"), (4, "grease Kboard", "side"), (5, "keyboard", "corner")]
    for number, name, anchor in steps:
        left, top, right, bottom = places[name]
        left, top, right, bottom = left - 5, top - 5, right + 5, bottom + 5
        draw.rectangle((left, top, right, bottom), outline=(255, 140, 0), width=4)
        # Kept whole within the picture where a frame meets its edge.
        x, y = max(left, 19), top if anchor == "corner" else (top + bottom) // 2
        draw.ellipse((x - 17, y - 17, x + 17, y + 17), fill=(255, 140, 0), outline=(0, 0, 0), width=2)
        draw.text((x, y), str(number), fill=(0, 0, 0), font=font, anchor="mm")
    image = image.resize((image.width * 3 // 4, image.height * 3 // 4), Image.Resampling.LANCZOS)
    store(image, os.path.join(out, "quick-start.png"), 64, keep=WINDOW_INKS)


def annotated_window(screenshot, out):
    """The real editor with its areas numbered (bounds of the 1200 x 900 layout)."""
    image = Image.open(screenshot).convert("RGB")
    draw = ImageDraw.Draw(image)
    font = ImageFont.truetype(FONT, 22)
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
    store(image, os.path.join(out, "window.png"), 64, keep=WINDOW_INKS)


def signal_flow(renderer, out):
    """The signal path as the code runs it, top to bottom: the MIDI notes,
    their rewrite, each voice's stages, the mix and the output stage."""
    width, height = 720, 640
    figure = plt.figure(figsize=(width / 100, height / 100))
    axes = figure.add_axes((0, 0, 1, 1))
    axes.set_xlim(0, width)
    axes.set_ylim(height, 0)
    axes.axis("off")

    def box(left, top, right, bottom, name, details, colour=GREEN, fill=STAGE_FILL):
        axes.add_patch(FancyBboxPatch((left, top), right - left, bottom - top, boxstyle="round,pad=0,rounding_size=6",
                                      facecolor=fill, edgecolor=colour, linewidth=1.2))
        lines = [name] + details
        middle = (top + bottom) / 2
        spacing = 13
        first = middle - spacing * (len(lines) - 1) / 2
        for k, line in enumerate(lines):
            axes.text((left + right) / 2, first + k * spacing, line, ha="center", va="center",
                      fontsize=8 if k == 0 else 7, fontweight="bold" if k == 0 else "normal", color="#222222")

    def arrow(points, dashed=False, colour=GREY):
        """A line through the points, with its head at the last one."""
        style = (0, (4, 3)) if dashed else "-"
        if len(points) > 2:
            xs, ys = zip(*points[:-1])
            axes.plot(xs, ys, color=colour, linewidth=1.2, linestyle=style, solid_capstyle="butt")
        axes.add_patch(FancyArrowPatch(points[-2], points[-1], arrowstyle="-|>", mutation_scale=10, color=colour,
                                       linewidth=1.2, linestyle=style, shrinkA=0, shrinkB=0))

    left, right, centre = 20, 370, 195
    side_left, side_right = 420, 710
    modes = renderer.item_names("space")[1:]
    # (name, details, height, space above); the voice's stages sit inside its frame.
    chain = [
        ("MIDI in", ["notes and pedals from a MIDI keyboard or the music software"], 36, 10),
        ('"Hyperspace"', ["rewrites the notes from MIDI, in the modes", ", ".join(modes)], 48, 16),
        ("oscillator", ['"Wave Type", "Osc Grease", "Osc Gravy", "Detune"'], 36, 48),
        ("attack ramp", ['"exp Att Rate", "exp Att Shape"'], 36, 16),
        ("tone filter", ['"Filter Type", "Cutoff", "Resonance", "cutoff Keyboard"'], 36, 16),
        ("bass cut", ['"Bassoff"'], 36, 16),
        ("\u00d7 amplitude envelope \u00d7 velocity", ['"Linear Attack", "Decay", "Sustain", "Release"'], 36, 16),
        ("mix of the voices", ["the notes sounding, added together"], 36, 34),
        ('"Gain"', ["the output level"], 36, 16),
        ("smoothing filter", ["fixed one-pole low-pass"], 36, 16),
        ("audio out", ["the same on every output channel"], 36, 16),
    ]
    tops, bottoms = {}, {}
    y = 0
    for name, details, size, above in chain:
        y += above
        tops[name], bottoms[name] = y, y + size
        ends = name in ("MIDI in", "audio out")
        box(left, y, right, y + size, name, details, GREY if ends else GREEN, END_FILL if ends else STAGE_FILL)
        y += size
    names = [name for name, *_ in chain]
    for name, below in zip(names, names[1:]):
        arrow([(centre, bottoms[name]), (centre, tops[below])])

    def middle(name):
        return (tops[name] + bottoms[name]) / 2

    # Each note's voice, drawn around its stages.
    frame_top, frame_bottom = tops["oscillator"] - 30, bottoms["\u00d7 amplitude envelope \u00d7 velocity"] + 16
    axes.add_patch(FancyBboxPatch((8, frame_top), 706, frame_bottom - frame_top, boxstyle="round,pad=0,rounding_size=8",
                                  facecolor="none", edgecolor=GREY, linewidth=1.0, linestyle=(0, (5, 3))))
    axes.text(20, frame_top + 14, "each note: one of up to eight voices", ha="left", va="center", fontsize=7.5,
              style="italic", color=GREY)

    # The on-screen keyboard's notes join after the rewrite.
    top = tops['"Hyperspace"']
    box(side_left, top, side_right, top + 36, "on-screen keyboard", ["its notes join here, not rewritten"], ORANGE,
        SIDE_FILL)
    join = (bottoms['"Hyperspace"'] + frame_top) / 2
    arrow([((side_left + side_right) / 2, top + 36), ((side_left + side_right) / 2, join), (centre + 2, join)],
          colour=ORANGE)

    # The filter envelope moves the tone filter, and deepens two wave types.
    level = middle("tone filter")
    box(side_left, level - 40, side_right, level + 24, "filter envelope",
        ['"Filter Attack", "Flt Att Shape", "Filter Decay",', '"Filt Decay Shp", "Filter Sustain", "Filter Release"'],
        ORANGE, SIDE_FILL)
    arrow([(side_left, level), (right, level)], colour=ORANGE)
    axes.text(side_left + 4, level + 34, 'moves the cutoff by "Filter Amount" and "Filter Velocity"', ha="left",
              va="center", fontsize=7, color=ORANGE)
    arrow([(side_left + 60, level - 40), (side_left + 60, middle("oscillator")), (right, middle("oscillator"))],
          dashed=True, colour=ORANGE)
    axes.text(side_left + 66, middle("oscillator") - 8, 'deepens "FM3" and "FM4"', ha="left", va="center", fontsize=7,
              color=ORANGE)
    save(figure, os.path.join(out, "signal-flow.png"), colours=24, keep=INKS + FILLS)


def main():
    if sys.argv[1] == "--quick-start-settings":
        quick_start_settings(sys.argv[2], sys.argv[3])
        return
    program, out = sys.argv[1], sys.argv[2]
    screenshot = sys.argv[3] if len(sys.argv) > 3 else None
    quick_screenshot = sys.argv[4] if len(sys.argv) > 4 else screenshot
    here = os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        renderer = Renderer(program, scratch)
        oscillator_types(renderer, out)
        tone_filters(renderer, out)
        amplitude_envelope(renderer, out)
        filter_envelope_picture(renderer, out)
        presets(renderer, out, os.path.join(here, "..", "..", "presets"))
        signal_flow(renderer, out)
    if screenshot:
        annotated_window(screenshot, out)
        quick_start(quick_screenshot, out)


if __name__ == "__main__":
    main()
