#pragma once

#include <algorithm>

/** The amplitude envelope of a voice: JUCE's ADSR, with the same arithmetic
    to the bit, and one mend. JUCE works out the release speed from the
    sustain level whenever the parameters are set, which the voices' settings
    do before every block; a note let go above its sustain level then fades
    for (level / sustain) x Release, up to a thousand times too long. Here a
    fade keeps the speed its note-off gave it (the level then over the
    Release time, JUCE's own rule), and a new Release time starts the fade
    again from where it has come to. */
class AmpEnvelope
{
public:
    struct Parameters
    {
        float attack = 0.1f, decay = 0.1f, sustain = 1.0f, release = 0.1f;
    };

    enum class Stage { idle, attack, decay, sustain, release };

    AmpEnvelope() { recalculateRates(); }

    void setSampleRate (double newSampleRate) { sampleRate = newSampleRate; }

    void setParameters (const Parameters& newParameters)
    {
        parameters = newParameters;
        recalculateRates();
    }

    const Parameters& getParameters() const { return parameters; }
    bool isActive() const { return stage != Stage::idle; }
    Stage getStage() const { return stage; }
    float getLevel() const { return level; }

    void reset()
    {
        level = 0.0f;
        stage = Stage::idle;
    }

    void noteOn()
    {
        if (attackRate > 0.0f)
        {
            stage = Stage::attack;
        }
        else if (decayRate > 0.0f)
        {
            level = 1.0f;
            stage = Stage::decay;
        }
        else
        {
            level = parameters.sustain;
            stage = Stage::sustain;
        }
    }

    void noteOff()
    {
        if (stage != Stage::idle)
            startRelease();
    }

    /** The next level. */
    float getNextSample()
    {
        float out;
        render (&out, 1);
        return out;
    }

    /** The next n levels, as n calls of getNextSample give them, worked out a
        stage at a time. */
    void render (float* out, int n)
    {
        for (int i = 0; i < n;)
        {
            switch (stage)
            {
                case Stage::attack:
                    i = rise (out, i, n);
                    break;
                case Stage::decay:
                    i = fall (out, i, n, decayRate, parameters.sustain, Stage::sustain);
                    break;
                case Stage::release:
                    i = fall (out, i, n, releaseRate, 0.0f, Stage::idle);
                    break;
                case Stage::sustain:
                    level = parameters.sustain;
                    std::fill (out + i, out + n, level);
                    return;
                case Stage::idle:
                    std::fill (out + i, out + n, 0.0f);
                    return;
            }
        }
    }

private:
    static float rateFor (float distance, float seconds, double sampleRate)
    {
        return seconds > 0.0f ? (float) (distance / (seconds * sampleRate)) : -1.0f;
    }

    void recalculateRates()
    {
        attackRate = rateFor (1.0f, parameters.attack, sampleRate);
        decayRate = rateFor (1.0f - parameters.sustain, parameters.decay, sampleRate);

        // The mend: a fade keeps its speed, unless the Release time changed.
        if (stage != Stage::release)
            releaseRate = rateFor (parameters.sustain, parameters.release, sampleRate);
        else if (parameters.release != releaseInForce)
            startRelease();

        if ((stage == Stage::attack && attackRate <= 0.0f)
            || (stage == Stage::decay && (decayRate <= 0.0f || level <= parameters.sustain))
            || (stage == Stage::release && releaseRate <= 0.0f))
            goToNextStage();
    }

    // JUCE's note-off: the fade takes the Release time from the level reached.
    void startRelease()
    {
        if (parameters.release > 0.0f)
        {
            releaseRate = (float) (level / (parameters.release * sampleRate));
            releaseInForce = parameters.release;
            stage = Stage::release;
        }
        else
        {
            reset();
        }
    }

    void goToNextStage()
    {
        if (stage == Stage::attack)
            stage = decayRate > 0.0f ? Stage::decay : Stage::sustain;
        else if (stage == Stage::decay)
            stage = Stage::sustain;
        else if (stage == Stage::release)
            reset();
    }

    // The attack from out[i] on, until the run or the attack ends.
    int rise (float* out, int i, int n)
    {
        auto value = level;
        for (; i < n; ++i)
        {
            value += attackRate;
            if (value >= 1.0f)
            {
                value = 1.0f;
                out[i++] = value;
                level = value;
                goToNextStage();
                return i;
            }
            out[i] = value;
        }
        level = value;
        return i;
    }

    // A decay or release from out[i] on, until the run ends or the level
    // reaches the floor, where the next stage begins.
    int fall (float* out, int i, int n, float rate, float floor, Stage next)
    {
        auto value = level;
        for (; i < n; ++i)
        {
            value -= rate;
            if (value <= floor)
            {
                level = floor;
                stage = next;
                out[i++] = level;
                return i;
            }
            out[i] = value;
        }
        level = value;
        return i;
    }

    Stage stage = Stage::idle;
    Parameters parameters;
    double sampleRate = 44100.0;
    float level = 0.0f, attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
    float releaseInForce = 0.0f;
};
