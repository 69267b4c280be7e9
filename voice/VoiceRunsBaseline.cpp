/*
 * Builds the "baseline" instruction set over lanes::Lanes<4>, and exists only when
 * PLIMOSYNTH_VECTOR_LANES is set.
 */
#include "VoiceRuns.h"

#if PLIMOSYNTH_VECTOR_LANES
voice_runs::InstructionSet voice_runs::baselineSet()
{
    return setOf<Width<lanes::Lanes<4>>> ("baseline");
}
#endif
