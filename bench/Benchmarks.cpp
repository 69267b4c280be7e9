// Cost of the synth's parts per voice-sample and of the whole processor per
// frame. Run directly for nanoseconds; scripts/bench-instructions runs the
// same benchmarks under callgrind for instruction counts.

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    constexpr int samplesPerIteration = 4096;

    /** A sounding core with its attack ramp spent, set up by the caller. */
    Oscillator soundingCore (int type, int filterType, float bassoff)
    {
        Oscillator core (1.0f);
        core.noteStartReset (44100.0f);
        core.oscType = type;
        core.filterType = filterType;
        core.frequency = 220.0f;
        core.noteNumber = 57;
        core.velocity = 0.8f;
        core.mod = 0.5f;
        core.sharp = 0.4f;
        core.greaseVelocity = 0.3f;
        core.gravyVelocity = 0.3f;
        core.cutoff = filterType == 2 ? 1.0f : 0.3f;
        core.resonance = 0.5f;
        core.bassoff = bassoff;
        core.filtAttack = 0.2f;
        core.filtAmount = 0.5f;
        core.attackRate = 1.0f;
        core.filterEnvelope.gateOn();
        core.settingsChanged();
        for (int i = 0; i < 1000; ++i)
            core.step();
        return core;
    }

    void runCore (benchmark::State& state, Oscillator& core)
    {
        for (auto _ : state)
        {
            float sum = 0.0f;
            for (int i = 0; i < samplesPerIteration; ++i)
                sum += core.step();
            benchmark::DoNotOptimize (sum);
        }
        state.SetItemsProcessed (state.iterations() * samplesPerIteration);
        state.counters["samples_per_iteration"] = samplesPerIteration;
    }

    void BM_OscillatorType (benchmark::State& state)
    {
        auto core = soundingCore ((int) state.range (0), 2, 0.0f);
        runCore (state, core);
    }

    void BM_ToneFilter (benchmark::State& state)
    {
        auto core = soundingCore ((int) WaveType::sinWave, (int) state.range (0), 0.0f);
        runCore (state, core);
    }

    void BM_BassCut (benchmark::State& state)
    {
        auto core = soundingCore ((int) WaveType::sinWave, 2, 0.5f);
        runCore (state, core);
    }

    void BM_CoreDefaultSound (benchmark::State& state)
    {
        auto core = soundingCore ((int) WaveType::sinWave, 2, 0.0f);
        runCore (state, core);
    }

    // The dearest oscillator type through "Rozez Aruv" and the bass cut.
    void BM_CoreHeaviest (benchmark::State& state)
    {
        auto core = soundingCore ((int) state.range (0), 0, 0.5f);
        runCore (state, core);
    }

    void BM_Processor (benchmark::State& state)
    {
        const auto voices = (int) state.range (0);
        const auto blockSize = (int) state.range (1);

        static juce::ScopedJuceInitialiser_GUI juce;
        plimosynth2 processor (Edition::plimosynth55);
        processor.setRateAndBufferSizeDetails (44100.0, blockSize);
        processor.prepareToPlay (44100.0, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int v = 0; v < voices; ++v)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 4 * v, (juce::uint8) 100), 0);
        processor.processBlock (buffer, midi);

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

BENCHMARK (BM_OscillatorType)->DenseRange (0, 19);
BENCHMARK (BM_ToneFilter)->Arg (0)->Arg (1);
BENCHMARK (BM_BassCut);
BENCHMARK (BM_CoreDefaultSound);
BENCHMARK (BM_CoreHeaviest)->Arg (9)->Arg (15)->Arg (16);
BENCHMARK (BM_Processor)->ArgsProduct ({ { 0, 1, 8 }, { 64, 512 } });

BENCHMARK_MAIN();
