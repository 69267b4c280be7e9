// Cost of the synth's parts per voice-sample, one voice alone and eight side
// by side (the second argument), and of the whole processor per frame.
// PLIMOSYNTH_PATH=baseline or scalar measures the narrower paths.

#include "PluginProcessor.h"
#include "VoiceLanes.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace
{
    // Samples per timed iteration. The core benchmarks split it into whole runs of
    // Oscillator::maxRunLength, and BM_Processor splits it into blocks.
    constexpr int samplesPerIteration = 4096;

    /** Sounding cores with their attack ramps spent, one per voice, each
        at its own pitch. */
    std::vector<Oscillator> soundingCores (int voices, int type, int filterType, float bassoff)
    {
        std::vector<Oscillator> cores;
        for (int v = 0; v < voices; ++v)
        {
            Oscillator core (1.0f);
            core.noteStartReset (44100.0f);
            core.oscType = type;
            core.filterType = filterType;
            // Voices sit 15% of 220 Hz apart, so eight voices span 220 Hz to 451 Hz (v = 7 gives
            // 220 × 2.05), with note numbers 57 to 71 in steps of two.
            core.frequency = 220.0f * (1.0f + 0.15f * (float) v);
            core.noteNumber = 57 + 2 * v;
            core.velocity = 0.8f;
            core.mod = 0.5f;
            core.sharp = 0.4f;
            core.greaseVelocity = 0.3f;
            core.gravyVelocity = 0.3f;
            core.cutoff = filterType == (int) ToneFilter::none ? 1.0f : 0.3f;
            core.resonance = 0.5f;
            core.bassoff = bassoff;
            core.filtAttack = 0.2f;
            core.filtAmount = 0.5f;
            core.attackRate = 1.0f;
            core.filterEnvelope.gateOn();
            core.settingsChanged();
            float spent[Oscillator::maxRunLength];
            // Renders whole runs, with the output discarded, until at least 1000 samples have
            // passed.
            for (int i = 0; i < 1000; i += Oscillator::maxRunLength)
                core.render (spent, Oscillator::maxRunLength);
            // Copies the warmed core, so each entry starts timing already past its onset.
            cores.push_back (core);
        }
        return cores;
    }

    /** The cores' runs side by side, as the synthesiser renders them; the
        items are voice-samples. */
    void runCores (benchmark::State& state, std::vector<Oscillator>& cores)
    {
        // One output buffer per core. The runs hold raw pointers into both cores and out, so
        // neither vector may grow after this point or those pointers dangle.
        std::vector<std::vector<float>> out (cores.size(), std::vector<float> (Oscillator::maxRunLength));
        std::vector<voice_lanes::CoreSamples> runs;
        for (size_t v = 0; v < cores.size(); ++v)
            runs.push_back ({ &cores[v], out[v].data(), Oscillator::maxRunLength });

        // Integer division gives the whole runs that fit in samplesPerIteration.
        const auto runsPerIteration = samplesPerIteration / Oscillator::maxRunLength;
        for (auto _ : state)
        {
            for (int r = 0; r < runsPerIteration; ++r)
                voice_lanes::render (runs.data(), (int) runs.size());
            // Keeps the first voice's output observable so the renders cannot be optimised away.
            benchmark::DoNotOptimize (out[0].data());
        }
        // Scaled by the voice count, so the rate is per voice-sample: eight voices count eight
        // times the items of one.
        state.SetItemsProcessed (state.iterations() * samplesPerIteration * (int64_t) cores.size());
        state.SetLabel (voice_lanes::pathInUse());
    }

    // Each type alone and eight voices of it side by side.
    void BM_OscillatorType (benchmark::State& state)
    {
        // range(0) is the wave type, 0 to 19, and range(1) is the voice count; there is no tone
        // filter and no bass cut.
        auto cores = soundingCores ((int) state.range (1), (int) state.range (0), (int) ToneFilter::none, 0.0f);
        runCores (state, cores);
    }

    void BM_ToneFilter (benchmark::State& state)
    {
        auto cores = soundingCores ((int) state.range (1), (int) WaveType::sinWave, (int) state.range (0), 0.0f);
        runCores (state, cores);
    }

    void BM_BassCut (benchmark::State& state)
    {
        auto cores = soundingCores ((int) state.range (0), (int) WaveType::sinWave, (int) ToneFilter::none, 0.5f);
        runCores (state, cores);
    }

    // The dearest oscillator types through "Rozez Aruv" and the bass cut.
    void BM_CoreHeaviest (benchmark::State& state)
    {
        auto cores = soundingCores ((int) state.range (1), (int) state.range (0), 0, 0.5f);
        runCores (state, cores);
    }

    void BM_Processor (benchmark::State& state)
    {
        const auto voices = (int) state.range (0);
        const auto blockSize = (int) state.range (1);

        // Static, so JUCE is set up once for the process and stays alive across every BM_Processor
        // run.
        static juce::ScopedJuceInitialiser_GUI juce;
        plimosynth2 processor (Edition::plimosynth55);
        processor.setRateAndBufferSizeDetails (44100.0, blockSize);
        processor.prepareToPlay (44100.0, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int v = 0; v < voices; ++v)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 4 * v, (juce::uint8) 100), 0);
        // One untimed block takes the note-ons, and clearing midi in the loop stops them being
        // resent. So timing covers only held voices, or none when range(0) is 0.
        processor.processBlock (buffer, midi);

        // There is at least one block per iteration: 64-sample blocks give 64 blocks (4096
        // samples), and 512-sample blocks give 8.
        const auto blocksPerIteration = juce::jmax (1, samplesPerIteration / blockSize);
        for (auto _ : state)
        {
            for (int b = 0; b < blocksPerIteration; ++b)
            {
                midi.clear();
                processor.processBlock (buffer, midi);
            }
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        state.SetItemsProcessed (state.iterations() * blocksPerIteration * blockSize);
        state.counters["samples_per_iteration"] = blocksPerIteration * blockSize;
    }
}

// Twenty types times voice counts 1 and 8 make forty runs.
BENCHMARK (BM_OscillatorType)->ArgsProduct ({ benchmark::CreateDenseRange (0, 19, 1), { 1, 8 } });
BENCHMARK (BM_ToneFilter)->ArgsProduct ({ { 0, 1 }, { 1, 8 } });
BENCHMARK (BM_BassCut)->Arg (1)->Arg (8);
BENCHMARK (BM_CoreHeaviest)->ArgsProduct ({ { 9, 15, 16 }, { 1, 8 } });
BENCHMARK (BM_Processor)->ArgsProduct ({ { 0, 1, 8 }, { 64, 512 } });

BENCHMARK_MAIN();
