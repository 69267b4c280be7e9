#pragma once

#include "PluginProcessor.h"
#include "VoiceTypes.h"

#include <string>
#include <vector>

/** The sounds held to the bit: every wave type through every tone filter,
    with the filter envelope off or reached through Filter Amount or Filter
    Velocity, with notes let go at their sustain level or before it, in both
    editions; then every type and tone filter with its settings moving while
    eight voices sound, and every type at 48 and 96 kHz. Each row plays its
    phrase through the real processor. */
namespace golden
{
    enum class FilterEnvelope { off, amountOnly, velocityOnly };
    enum class LetGo { atSustain, beforeSustain };

    /** The phrase: notes with settings moved only while nothing sounds, or
        eight held voices whose settings move under them (the wave type and
        the tone filter too, so that sounding voices change lanes). */
    enum class Playing { phrase, settingsMoveWhileSounding };

    struct Row
    {
        const Edition* edition;
        WaveType wave;
        ToneFilter toneFilter;
        FilterEnvelope filterEnvelope;
        LetGo letGo;
        Playing playing = Playing::phrase;
        double sampleRate = 44100.0;

        /** A short name that says the row's settings, unique in the matrix. */
        std::string name() const;
    };

    /** Every row, in a fixed order. */
    std::vector<Row> matrix();

    /** The row's phrase, rendered in stereo: channel 0's samples, then channel 1's. */
    std::vector<float> render (const Row& row);

    /** Frames per channel of every render. */
    constexpr int renderLength = 42000;

    /** A digest of the render's bytes, as hex. */
    std::string digest (const std::vector<float>& samples);
}
