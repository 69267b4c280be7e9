#pragma once

// A phrase that the plugin hosts play into a plugin that took one of the
// synth's sounds as a preset, and that the renderer plays from the sound's
// saved state, so that the two can be compared sample for sample. Plain C++:
// the lilv host links no JUCE.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace preset_phrase
{
    struct Event
    {
        int frame;
        uint8_t status, data1, data2;
    };

    constexpr int sampleRate = 44100;
    constexpr int blockSize = 512;

    // Every event falls on a whole tick of the MIDI file (960 ticks a second:
    // 480 per quarter note at 120 bpm), so the renderer places it on the same
    // frame as the hosts: 1470 frames are 32 ticks.
    inline const std::vector<Event>& events()
    {
        static const std::vector<Event> phrase {
            { 0, 0x90, 48, 100 }, { 2940, 0x90, 64, 90 }, { 14700, 0x90, 67, 110 },
            { 29400, 0x80, 48, 0 }, { 29400, 0x80, 64, 0 }, { 44100, 0x80, 67, 0 },
        };
        return phrase;
    }

    /** Frames compared: the phrase and a second after its last event. */
    constexpr int length = 88200;

    inline void writeMidiFile (const std::filesystem::path& path)
    {
        std::string track;
        int lastTick = 0;
        for (const auto& event : events())
        {
            auto delta = event.frame * 32 / 1470 - lastTick;
            lastTick += delta;
            std::string varlen (1, (char) (delta & 0x7f));
            for (delta >>= 7; delta > 0; delta >>= 7)
                varlen.insert (varlen.begin(), (char) ((delta & 0x7f) | 0x80));
            track += varlen + std::string { (char) event.status, (char) event.data1, (char) event.data2 };
        }
        track += std::string ("\x00\xff\x2f\x00", 4);

        auto bigEndian = [] (uint32_t value, int bytes)
        {
            std::string out;
            for (int i = bytes - 1; i >= 0; --i)
                out += (char) ((value >> (8 * i)) & 0xff);
            return out;
        };

        std::ofstream file (path, std::ios::binary);
        file << "MThd" << bigEndian (6, 4) << bigEndian (0, 2) << bigEndian (1, 2) << bigEndian (480, 2)
             << "MTrk" << bigEndian ((uint32_t) track.size(), 4) << track;
    }

    /** The first channel of a 32-bit float WAV file. */
    inline std::vector<float> readFirstChannel (const std::filesystem::path& path)
    {
        std::ifstream file (path, std::ios::binary);
        const std::string data ((std::istreambuf_iterator<char> (file)), {});
        auto read32 = [&data] (size_t at) { uint32_t v; std::memcpy (&v, data.data() + at, 4); return v; };

        uint16_t channels = 0;
        for (size_t at = 12; at + 8 <= data.size(); at += 8 + read32 (at + 4))
        {
            if (data.compare (at, 4, "fmt ") == 0)
                std::memcpy (&channels, data.data() + at + 10, 2);
            if (data.compare (at, 4, "data") == 0 && channels > 0)
            {
                std::vector<float> samples;
                for (size_t frame = at + 8; frame + 4 * channels <= at + 8 + read32 (at + 4); frame += 4 * channels)
                {
                    float x;
                    std::memcpy (&x, data.data() + frame, 4);
                    samples.push_back (x);
                }
                return samples;
            }
        }
        return {};
    }

    /** The renderer's sound of the phrase for a saved state, in a scratch folder. */
    inline std::vector<float> renderFromState (const std::string& renderer, const std::string& edition,
                                               const std::filesystem::path& state, const std::filesystem::path& scratch)
    {
        std::filesystem::create_directories (scratch);
        const auto midi = scratch / "phrase.mid", wav = scratch / "phrase.wav";
        writeMidiFile (midi);
        const auto command = "\"" + renderer + "\" --edition " + edition + " --state \"" + state.string() + "\" --midi \""
                           + midi.string() + "\" --out \"" + wav.string() + "\" > /dev/null 2>&1";
        if (std::system (command.c_str()) != 0)
            return {};
        return readFirstChannel (wav);
    }

    /** Where two renders first differ, or -1 where the first length frames are the same to the bit. */
    inline int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        for (int i = 0; i < length; ++i)
            if (i >= (int) a.size() || i >= (int) b.size() || std::memcmp (&a[(size_t) i], &b[(size_t) i], sizeof (float)) != 0)
                return i;
        return -1;
    }
}
