/*
 * Builds the "scalar" instruction set over lanes::Lanes<1>, compiled under no condition, unlike
 * the baseline and AVX2 sets.
 */
#include "VoiceRuns.h"

voice_runs::InstructionSet voice_runs::scalarSet()
{
    return setOf<Width<lanes::Lanes<1>>> ("scalar");
}
