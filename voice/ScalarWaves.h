#pragma once

#include "DpwSawGenerator.h"
#include "RampShaper.h"
#include "VariSawGenerator.h"
#include "VariShapeGenerator.h"

/** The parts of a voice that step one voice at a time, beside its core's
    lanes: the attack ramp and the generators of "Vari Osc", "Vari Saw" and
    "Saw 2" (VoiceKernels.h says why each stays one voice at a time). */
struct VoiceGenerators
{
    RampShaper attackRamp;
    VariShapeGenerator variShape;
    VariSawGenerator variSaw;
    DpwSawGenerator dpwSaw;
};

/** The samples of the wave types that one voice works out alone. */
namespace scalar_waves
{
    float pulseUp (float phase, float grease);
    float tanOfSin (float phase, float grease);
    float pulseWave2 (float phase, float grease, float gravy);

    /** step: the generator's cycles per sample. */
    float variOsc (VariShapeGenerator& generator, float step, float gravy, float grease);
    float variSaw (VariSawGenerator& generator, float step, float gravy, float grease);
    float saw2 (DpwSawGenerator& generator, float frequency);
}
