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

    constexpr int widest = 8; // voices in one run: two groups of four lanes

    // The one place where the instruction set is chosen: the widest the
    // processor has, unless PLIMOSYNTH_PATH names a narrower one.
    InstructionSet choose()
    {
        const auto* asked = std::getenv ("PLIMOSYNTH_PATH");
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
    const RunTable alone = scalarSet().runs;

    GroupFunction functionFor (const RunTable& table, bool wide, const Oscillator::RunPlan& plan)
    {
        return table[wide ? 1 : 0][(size_t) plan.wave][(size_t) plan.toneFilter];
    }

    /** Renders the runs listed in members, which share their plan, side by
        side until the shortest ends, then the rest, and so on. */
    void renderGroup (const Run* runs, int* members, int count)
    {
        const auto& plan = runs[members[0]].core->getRunPlan();
        Oscillator* voices[widest];
        float* outputs[widest];

        for (int done = 0; count > 0;)
        {
            auto n = Oscillator::maxRunLength;
            for (int k = 0; k < count; ++k)
            {
                const auto& run = runs[members[k]];
                voices[k] = run.core;
                outputs[k] = run.out + done;
                n = std::min (n, run.length - done);
            }

            functionFor (count == 1 ? alone : chosen.runs, count > chosen.width, plan) (voices, count, outputs, n);
            done += n;

            count = (int) (std::remove_if (members, members + count, [&] (int m) { return runs[m].length <= done; }) - members);
        }
    }
}

void render (const Run* runs, int count)
{
    constexpr int mostAtOnce = 64;

    for (int first = 0; first < count; first += mostAtOnce)
    {
        const auto* some = runs + first;
        const auto number = std::min (mostAtOnce, count - first);
        std::array<bool, mostAtOnce> grouped {};

        for (int i = 0; i < number; ++i)
        {
            some[i].core->prepareRun();
            grouped[(size_t) i] = some[i].length <= 0;
        }

        for (int i = 0; i < number; ++i)
        {
            if (grouped[(size_t) i])
                continue;

            const auto& plan = some[i].core->getRunPlan();
            int members[widest];
            int memberCount = 0;

            for (int j = i; j < number && memberCount < 2 * chosen.width; ++j)
            {
                if (! grouped[(size_t) j] && some[j].core->getRunPlan() == plan)
                {
                    members[memberCount++] = j;
                    grouped[(size_t) j] = true;
                }
            }

            renderGroup (some, members, memberCount);
        }
    }
}

void renderAlone (Oscillator& core, float* out, int n)
{
    Oscillator* voices[] { &core };
    float* outputs[] { out };
    functionFor (alone, false, core.prepareRun()) (voices, 1, outputs, n);
}

void envelopes (AmpEnvelope* const* envelopes, int count, float* const* levels, int n)
{
    if (count == 1)
    {
        envelopes[0]->render (levels[0], n);
        return;
    }

    const auto mostAtOnce = 2 * chosen.width;
    for (int first = 0; first < count; first += mostAtOnce)
        chosen.envelopes (envelopes + first, std::min (mostAtOnce, count - first), levels + first, n);
}

void mix (float* const* channels, int numChannels, int offset, const Part* parts, int count, int n)
{
    // Each sum goes on from where the parts before left it, so they are still added in order.
    for (int first = 0; first < count; first += mostParts)
        chosen.mix (channels, numChannels, offset, parts + first, std::min (mostParts, count - first), n);
}

const char* pathInUse()
{
    return chosen.name;
}
}
