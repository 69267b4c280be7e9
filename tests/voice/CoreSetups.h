#pragma once

// Voice cores set up as in the middle of a note, and what they carry from one
// sample to the next, for the tests that hold one way of stepping a core to
// another.

#include "Oscillator.h"

#include <cstring>
#include <string>
#include <vector>

namespace core_setups
{
    inline std::vector<WaveType> everyWave()
    {
        std::vector<WaveType> waves;
        for (size_t i = 0; i < waveTypeNames.size(); ++i)
            waves.push_back ((WaveType) i);
        return waves;
    }

    inline std::vector<ToneFilter> everyToneFilter()
    {
        std::vector<ToneFilter> filters;
        for (size_t i = 0; i < toneFilterNames.size(); ++i)
            filters.push_back ((ToneFilter) i);
        return filters;
    }

    enum class EnvelopeDepth { off, amount, velocity };

    struct CoreSetup
    {
        WaveType wave;
        ToneFilter filter;
        float cutoff;
        EnvelopeDepth depth;
        float bassoff;

        std::string describe() const
        {
            return std::string (waveTypeNames[(size_t) wave]) + " through " + toneFilterNames[(size_t) filter] + ", cutoff "
                 + std::to_string (cutoff) + ", envelope depth " + std::to_string ((int) depth) + ", bassoff " + std::to_string (bassoff);
        }
    };

    /** A core in the middle of a note: its filter envelope and attack ramp
        still moving, every setting a voice would have. */
    inline Oscillator sounding (const CoreSetup& setup)
    {
        Oscillator core (1.0f);
        core.noteStartReset (44100.0f);
        core.oscType = (int) setup.wave;
        core.filterType = (int) setup.filter;
        core.frequency = 220.0f;
        core.velocity = 0.8f;
        core.noteNumber = 57;
        core.mod = 0.5f;
        core.sharp = 0.4f;
        core.cutoff = setup.cutoff;
        core.resonance = 0.5f;
        core.bassoff = setup.bassoff;
        core.filtAmount = setup.depth == EnvelopeDepth::amount ? 0.3f : 0.0f;
        core.filtVelocity = setup.depth == EnvelopeDepth::velocity ? 0.3f : 0.0f;
        core.filtAttack = 0.001f;
        core.filtDecay = 0.002f;
        core.filtSustain = 0.3f;
        core.filtRelease = 0.002f;
        core.attackRate = 0.5f;
        core.attackShape = 0.7f;
        core.filterEnvelope.gateOn();
        core.settingsChanged();
        return core;
    }

    /** Everything a core carries from one sample to the next that can be read from outside. */
    inline std::vector<double> carried (const Oscillator& core)
    {
        return { core.phase, core.phase2, core.phase3, core.phase4, core.timeAccumulator,
                 core.feedback1, core.feedback2, core.feedback3, core.feedback4, core.feedback5, core.feedback6,
                 core.filterEnvelope.getLevel(), (double) core.filterEnvelope.getState(), core.filterEnvelopeValue,
                 core.attackRamp.getPosition(), core.cutoff, core.resonance };
    }

    inline bool sameBits (const std::vector<double>& a, const std::vector<double>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
    }
}
