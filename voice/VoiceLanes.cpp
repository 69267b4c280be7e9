/*
 * Picks one instruction set when the program starts and sends all voice work through it. render
 * puts cores whose run plans compare equal into groups, up to the set's mostVoicesInARun.
 * renderGroup runs each group side by side and drops members as their samples end; a group of one
 * runs on the scalar set. Every core gets prepareRun before it runs. envelopes and mix split their
 * inputs into chunks the chosen set accepts.
 */
#include "VoiceLanes.h"

#include "VoiceRuns.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace voice_lanes
{
namespace
{
    using namespace voice_runs;

    // The one place where the instruction set is chosen: the widest the
    // processor has, unless PLIMOSYNTH_PATH names a narrower one.
    InstructionSet choose()
    {
        const auto* asked = std::getenv ("PLIMOSYNTH_PATH");
        // With the variable unset, every path is allowed. Otherwise only the exact name is
        // allowed, so an unknown name falls through to scalar.
        const auto allows = [asked] (const char* path) { return asked == nullptr || std::strcmp (asked, path) == 0; };

       #if PLIMOSYNTH_AVX2_LANES
        if (allows ("avx2") && __builtin_cpu_supports ("avx2"))
            return avx2Set();
       #endif

       #if PLIMOSYNTH_VECTOR_LANES
        if (allows ("baseline"))
            return baselineSet();
       #endif

        return scalarSet();
    }

    const InstructionSet chosen = choose();
    const InstructionSet alone = scalarSet();

    /** Renders the cores listed in members, which follow the same plan, side
        by side until the shortest ends, then the rest, and so on. */
    void renderGroup (const CoreSamples* cores, int* members, int count)
    {
        Oscillator* voices[polyphony];
        float* outputs[polyphony];

        for (int done = 0; count > 0;)
        {
            // n is the shortest remaining length, capped at maxRunLength: lengths 64 and 40 give n
            // = 40 on the first pass.
            auto n = Oscillator::maxRunLength;
            for (int k = 0; k < count; ++k)
            {
                const auto& samples = cores[members[k]];
                voices[k] = samples.core;
                outputs[k] = samples.out + done;
                n = std::min (n, samples.length - done);
            }

            (count == 1 ? alone : chosen).run (voices, count, outputs, n);
            done += n;

            // Keeps only members with samples left: after done = 40 only the 64-sample core stays,
            // so it runs its last 24 samples alone.
            count = (int) (std::remove_if (members, members + count, [&] (int m) { return cores[m].length <= done; }) - members);
        }
    }
}

void render (const CoreSamples* cores, int count)
{
    std::array<bool, polyphony> grouped {};

    for (int i = 0; i < count; ++i)
    {
        cores[i].core->prepareRun();
        // Cores with no samples are still prepared but are marked grouped, so they never run.
        grouped[(size_t) i] = cores[i].length <= 0;
    }

    for (int i = 0; i < count; ++i)
    {
        if (grouped[(size_t) i])
            continue;

        const auto& plan = cores[i].core->getRunPlan();
        int members[polyphony];
        int memberCount = 0;

        // The scan starts at i because every earlier core is already grouped.
        for (int j = i; j < count && memberCount < chosen.mostVoicesInARun; ++j)
        {
            if (! grouped[(size_t) j] && cores[j].core->getRunPlan() == plan)
            {
                members[memberCount++] = j;
                grouped[(size_t) j] = true;
            }
        }

        renderGroup (cores, members, memberCount);
    }
}

void renderAlone (Oscillator& core, float* out, int n)
{
    core.prepareRun();
    Oscillator* voices[] { &core };
    float* outputs[] { out };
    alone.run (voices, 1, outputs, n);
}

void stepSilently (Oscillator& core)
{
    voice_kernels::Run<lanes::Lanes<1>, WaveType::sinWave>::stepSilently (core, core, core.prepareRun());
}

void envelopes (AmpEnvelope* const* envelopes, int count, float* const* levels, int n)
{
    if (count == 1)
    {
        envelopes[0]->render (levels[0], n);
        return;
    }

    // If mostVoicesInARun were 8, ten envelopes would go as 8 then 2.
    for (int first = 0; first < count; first += chosen.mostVoicesInARun)
        chosen.envelopes (envelopes + first, std::min (chosen.mostVoicesInARun, count - first), levels + first, n);
}

void mix (float* const* channels, int numChannels, int offset, const Part* parts, int count, int n)
{
    // Each sum goes on from where the parts before left it, so they are still added in order.
    for (int first = 0; first < count; first += polyphony)
        chosen.mix (channels, numChannels, offset, parts + first, std::min (polyphony, count - first), n);
}

const char* pathInUse()
{
    return chosen.name;
}
}
