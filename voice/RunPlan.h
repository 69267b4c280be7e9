#pragma once

#include "VoiceTypes.h"

#include <limits>

/** What a run of a voice's samples does, worked out from its settings in
    one place (Oscillator::prepareRun): the runs and the silent step follow
    it, and voices whose plans are equal run side by side. */
struct RunPlan
{
    WaveType wave = WaveType::fm2;
    ToneFilter toneFilter = ToneFilter::none;   // none also while the cutoff bypasses it
    bool cutoffFollowsEnvelope = false;         // the tone cutoff reads the filter envelope's levels
    bool bassCut = false;

    /** "Pulse Wave 2" limits the tone cutoff to 0.75 from its first sample
        on (no stage reads the cutoff before it), so it is always filtered. */
    float cutoffCeiling = std::numeric_limits<float>::infinity();

    /** Nothing reads a silent sample and the wave keeps no state ("sin
        wave" without a filter): a silent step only moves the filter
        envelope, the phase and the ramp. */
    bool silentStepMovesStateOnly = false;

    /** Whether a filter reads the wave's samples, so that they count even where nobody hears them. */
    bool filtersReadSamples() const { return toneFilter != ToneFilter::none || bassCut; }

    bool operator== (const RunPlan& other) const
    {
        return wave == other.wave && toneFilter == other.toneFilter
            && cutoffFollowsEnvelope == other.cutoffFollowsEnvelope && bassCut == other.bassCut;
    }
};
