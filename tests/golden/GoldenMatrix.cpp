/*
 * Builds the golden matrix: the rows of settings, the scripted note and setting timelines each row
 * plays, and a renderer that pushes them through a real processor in blocks of uneven size. matrix
 * lists the rows, and render builds a processor at the row's rate and applies setUp. It then walks
 * the block sizes, applying each scheduled setting at the start of the block it falls in and
 * adding each note at its offset inside that block. Channel 0 and then channel 1 are written into
 * one vector, and digest hashes those bytes with SHA-256 and keeps the first 16 hex digits.
 */
#include "GoldenMatrix.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <array>

namespace golden
{
    namespace
    {
        // Blocks of uneven sizes, so that events and runs fall at every kind of offset.
        constexpr std::array<int, 7> blockSizes { 256, 61, 512, 7, 128, 1, 300 };

        // A parameter change scheduled at an absolute sample, with the value in the parameter's
        // plain range.
        struct Setting
        {
            int sample;
            const char* id;
            float value;
        };

        // A MIDI message scheduled at an absolute sample of the render.
        struct Note
        {
            int sample;
            juce::MidiMessage message;
        };

        void set (plimosynth2& processor, const char* id, float plainValue)
        {
            auto* parameter = processor.apvts.getParameter (id);
            jassert (parameter != nullptr);
            // Converts the plain value to the parameter's 0 to 1 range before setting it. An
            // unknown id trips the assertion in debug builds.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        }

        void setUp (plimosynth2& processor, const Row& row)
        {
            // The filter envelope's depth goes to Filter Amount, to Filter Velocity, or to
            // neither, as the row asks.
            const auto depth = 0.3f;
            // Rows that let go at sustain get a short decay of 0.05, and the others get a long one
            // of 1.678.
            const std::pair<const char*, float> settings[] {
                { "type", (float) row.wave },
                { "filterType", (float) row.toneFilter },
                { "cutoff", 0.05f },
                { "cutoffKeyboard", 0.01f },
                { "resonance", 0.6f },
                { "bassoff", 0.05f },
                { "attackRate", 1.0f },
                { "mod", 0.6f },
                { "sharp", 0.5f },
                { "filtAttack", 0.02f },
                { "filtDecay", 0.05f },
                { "filtSustain", 0.3f },
                { "filtRelease", 0.1f },
                { "filtAmount", row.filterEnvelope == FilterEnvelope::amountOnly ? depth : 0.0f },
                { "filtVelocity", row.filterEnvelope == FilterEnvelope::velocityOnly ? depth : 0.0f },
                { "attack", 0.002f },
                { "decay", row.letGo == LetGo::atSustain ? 0.05f : 1.678f },
                { "sustain", 0.5f },
                { "release", 0.1f },
            };

            for (const auto& [id, value] : settings)
                set (processor, id, value);
        }

        // Settings moved while nothing sounds: before the first note, and
        // between the two halves of the phrase.
        const std::vector<Setting>& movedSettings()
        {
            // Sample 600 falls before the phrase's first note at 1100, and sample 21000 falls
            // between its two halves.
            static const std::vector<Setting> settings {
                { 600, "detune", 1.003f },
                { 600, "mod", 0.45f },
                { 21000, "cutoff", 0.08f },
                { 21000, "bassoff", 0.5f },
                { 21000, "sharp", 0.3f },
            };
            return settings;
        }

        // Every kind of setting moved while eight voices sound, the type and
        // the tone filter last; a second chord then starts with what they left.
        std::vector<Setting> settingsMovedWhileSounding (const Row& row)
        {
            // Each id moves once while the first chord holds (from 1000 to about 20000). The type
            // steps 7 along the wave types and the filter one along the three, both wrapping, so
            // the tone filter always changes.
            return {
                { 3000, "cutoff", 0.2f },
                { 4000, "resonance", 0.3f },
                { 5000, "mod", 0.2f },
                { 6000, "sharp", 0.8f },
                { 7000, "detune", 0.997f },
                { 8000, "filtAmount", 0.5f },
                { 9000, "filtVelocity", 0.4f },
                { 10000, "attack", 0.01f },
                { 10000, "decay", 0.2f },
                { 10000, "release", 0.3f },
                { 11000, "filtAttack", 0.05f },
                { 11000, "filtDecay", 0.1f },
                { 11000, "filtRelease", 0.2f },
                { 12000, "type", (float) (((int) row.wave + 7) % (int) waveTypeNames.size()) },
                { 15000, "filterType", (float) (((int) row.toneFilter + 1) % 3) },
            };
        }

        std::vector<Note> eightHeldVoices()
        {
            using juce::MidiMessage;
            std::vector<Note> notes;
            for (int i = 0; i < 8; ++i)
            {
                // Voice i plays note 40 + 5i from 1000 + 97i to 20000 + 53i, then note 43 + 4i
                // from 26000 + 31i to 36000 + 41i. For example, i = 7 plays note 75 at velocity
                // 116, then note 71 at velocity 47.
                notes.push_back ({ 1000 + 97 * i, MidiMessage::noteOn (1, 40 + 5 * i, (juce::uint8) (60 + 8 * i)) });
                notes.push_back ({ 20000 + 53 * i, MidiMessage::noteOff (1, 40 + 5 * i, (juce::uint8) 0) });
                notes.push_back ({ 26000 + 31 * i, MidiMessage::noteOn (1, 43 + 4 * i, (juce::uint8) (110 - 9 * i)) });
                notes.push_back ({ 36000 + 41 * i, MidiMessage::noteOff (1, 43 + 4 * i, (juce::uint8) 0) });
            }
            // Sorted by sample so that render can pass the notes with one forward cursor; the sort
            // is stable, so events at the same sample keep their pushed order.
            std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.sample < b.sample; });
            return notes;
        }

        // Overlapping notes with the pitch wheel moving under them, silence
        // to the end of their releases, then a note after silent blocks and a
        // burst of nine that takes a voice from a held note.
        std::vector<Note> phrase()
        {
            using juce::MidiMessage;
            std::vector<Note> notes {
                { 1100, MidiMessage::noteOn (1, 45, (juce::uint8) 120) },
                { 1700, MidiMessage::noteOn (1, 64, (juce::uint8) 90) },
                { 2500, MidiMessage::pitchWheel (1, 12000) },
                { 3000, MidiMessage::noteOn (1, 52, (juce::uint8) 60) },
                { 4000, MidiMessage::pitchWheel (1, 9000) },
                { 6000, MidiMessage::noteOff (1, 45, (juce::uint8) 0) },
                { 9000, MidiMessage::noteOff (1, 64, (juce::uint8) 0) },
                { 9500, MidiMessage::noteOff (1, 52, (juce::uint8) 0) },
                { 23000, MidiMessage::noteOn (1, 72, (juce::uint8) 100) },
                { 28000, MidiMessage::noteOff (1, 72, (juce::uint8) 0) },
            };

            for (int i = 0; i < 9; ++i)
            {
                // Nine notes, 60 to 68, start 50 samples apart from 26000 and stop 50 apart from
                // 30000, while note 72 is held from 23000 to 28000.
                notes.push_back ({ 26000 + 50 * i, MidiMessage::noteOn (1, 60 + i, (juce::uint8) (80 + 5 * i)) });
                notes.push_back ({ 30000 + 50 * i, MidiMessage::noteOff (1, 60 + i, (juce::uint8) 0) });
            }

            std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.sample < b.sample; });
            return notes;
        }

        const char* filterName (ToneFilter filter)
        {
            // Short forms used in row names; any other value reads as none.
            return filter == ToneFilter::rozezAruv ? "rozez" : filter == ToneFilter::smoothZorpa ? "zorpa" : "none";
        }

        const char* envelopeName (FilterEnvelope envelope)
        {
            return envelope == FilterEnvelope::amountOnly ? "amount" : envelope == FilterEnvelope::velocityOnly ? "velocity" : "off";
        }
    }

    std::string Row::name() const
    {
        // For example, wave 14 with rozezAruv, amountOnly and beforeSustain, in the phrase at
        // 44100 Hz, gives the edition's name followed by /type14/rozez/amount/before-sustain. The
        // last two parts appear only for moving settings and for rates other than 44100.
        return std::string (edition->name) + "/type" + std::to_string ((int) wave) + "/" + filterName (toneFilter) + "/"
             + envelopeName (filterEnvelope) + "/" + (letGo == LetGo::atSustain ? "at-sustain" : "before-sustain")
             + (playing == Playing::settingsMoveWhileSounding ? "/moving-while-sounding" : "")
             + (sampleRate != 44100.0 ? "/" + std::to_string ((int) sampleRate) + "Hz" : "");
    }

    std::vector<Row> matrix()
    {
        std::vector<Row> rows;
        // The full cross of edition, wave type, tone filter, filter envelope and way of letting
        // go: 2 × types × 3 × 3 × 2 rows, all playing the phrase at 44100 Hz.
        for (const auto* edition : { &Edition::plimosynth55, &Edition::plimosynth10 })
            for (size_t type = 0; type < waveTypeNames.size(); ++type)
                for (const auto filter : { ToneFilter::none, ToneFilter::rozezAruv, ToneFilter::smoothZorpa })
                    for (const auto envelope : { FilterEnvelope::off, FilterEnvelope::amountOnly, FilterEnvelope::velocityOnly })
                        for (const auto letGo : { LetGo::atSustain, LetGo::beforeSustain })
                            rows.push_back ({ edition, (WaveType) type, filter, envelope, letGo });

        // Then, for each type on the first edition only, one moving-settings row per tone filter,
        // plus a rozez phrase row at 48 kHz and another at 96 kHz.
        for (size_t type = 0; type < waveTypeNames.size(); ++type)
        {
            for (const auto filter : { ToneFilter::none, ToneFilter::rozezAruv, ToneFilter::smoothZorpa })
                rows.push_back ({ &Edition::plimosynth55, (WaveType) type, filter, FilterEnvelope::amountOnly,
                                  LetGo::beforeSustain, Playing::settingsMoveWhileSounding });

            for (const auto rate : { 48000.0, 96000.0 })
                rows.push_back ({ &Edition::plimosynth55, (WaveType) type, ToneFilter::rozezAruv, FilterEnvelope::amountOnly,
                                  LetGo::beforeSustain, Playing::phrase, rate });
        }
        return rows;
    }

    std::vector<float> render (const Row& row)
    {
        plimosynth2 processor (*row.edition);
        // 512 is announced as the largest block, and no entry in blockSizes is larger.
        processor.setRateAndBufferSizeDetails (row.sampleRate, 512);
        processor.prepareToPlay (row.sampleRate, 512);
        setUp (processor, row);

        const auto moving = row.playing == Playing::settingsMoveWhileSounding;
        const auto notes = moving ? eightHeldVoices() : phrase();
        const auto settings = moving ? settingsMovedWhileSounding (row) : movedSettings();
        // Cursors into the sorted notes and settings, which only ever move forward.
        size_t nextNote = 0, nextSetting = 0;

        // Planar layout: channel 0 fills the first renderLength floats and channel 1 fills the
        // rest.
        std::vector<float> output ((size_t) renderLength * 2);
        // Allocated once at the largest block size, so later setSize calls never need more memory.
        juce::AudioBuffer<float> buffer (2, *std::max_element (blockSizes.begin(), blockSizes.end()));
        juce::MidiBuffer midi;

        for (int start = 0, block = 0; start < renderLength; ++block)
        {
            // Block sizes cycle, and the cycle sums to 1265 samples. After 33 full cycles (41745
            // samples), the next block, normally 256, is cut to the 255 that remain.
            const auto length = std::min (blockSizes[(size_t) block % blockSizes.size()], renderLength - start);

            // A setting applies at the start of the first block beginning at or after its sample,
            // so it takes effect on a block boundary rather than at its exact sample.
            for (; nextSetting < settings.size() && settings[nextSetting].sample <= start; ++nextSetting)
                set (processor, settings[nextSetting].id, settings[nextSetting].value);

            midi.clear();
            // Every note due before this block ends goes in at its offset from the block's start.
            // Because the notes are sorted and earlier blocks took everything before them, the
            // offset is never negative.
            for (; nextNote < notes.size() && notes[nextNote].sample < start + length; ++nextNote)
                midi.addEvent (notes[nextNote].message, notes[nextNote].sample - start);

            // With avoidReallocating set, resizing within the first allocation keeps the same
            // memory; the old contents are neither kept nor cleared here.
            buffer.setSize (2, length, false, false, true);
            processor.processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
                std::copy (buffer.getReadPointer (channel), buffer.getReadPointer (channel) + length,
                           output.begin() + channel * renderLength + start);

            start += length;
        }

        return output;
    }

    std::string digest (const std::vector<float>& samples)
    {
        // Hashes the raw float bytes (336000 for a render), so any change of one bit, even the
        // sign of a zero, changes the digest.
        const juce::SHA256 sha (samples.data(), samples.size() * sizeof (float));
        return sha.toHexString().substring (0, 16).toStdString();
    }
}
