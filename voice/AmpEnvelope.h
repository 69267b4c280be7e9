#pragma once

#include "Lanes.h"

#include <algorithm>
#include <limits>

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

    /** The next n levels, as n calls of getNextSample give them (see
        AmpEnvelopeLanes, which steps it). */
    void render (float* out, int n);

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

    template <typename>
    friend class AmpEnvelopeLanes;

    /** What a sample of the stage does: the level moves by `step`, and the
        stage ends where it reaches riseEnd or fallEnd (no level reaches a
        NaN). Entering sustain or idle sets the level they hold. */
    struct Segment
    {
        float step, riseEnd, fallEnd;
    };

    Segment enterSegment()
    {
        constexpr auto never = std::numeric_limits<float>::quiet_NaN();

        switch (stage)
        {
            case Stage::attack:  return { attackRate, 1.0f, never };
            case Stage::decay:   return { -decayRate, never, parameters.sustain };
            case Stage::release: return { -releaseRate, never, 0.0f };
            case Stage::sustain: level = parameters.sustain; break;
            case Stage::idle:    level = 0.0f; break;
        }

        // Adding -0 leaves every level as it is, -0 included.
        return { -0.0f, never, never };
    }

    /** The level has reached the end of its stage: it stops there, and the next stage begins. */
    void endStage()
    {
        switch (stage)
        {
            case Stage::attack:  level = 1.0f; goToNextStage(); break;
            case Stage::decay:   level = parameters.sustain; stage = Stage::sustain; break;
            case Stage::release: level = 0.0f; stage = Stage::idle; break;
            case Stage::sustain:
            case Stage::idle:    break;
        }
    }

    Stage stage = Stage::idle;
    Parameters parameters;
    double sampleRate = 44100.0;
    float level = 0.0f, attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
    float releaseInForce = 0.0f;
};

/** The amplitude envelopes of up to L::width voices, stepped side by side, a
    lane each, with JUCE's single-precision arithmetic: the level moves by
    its stage's rate (added in the attack, taken away in decay and release),
    and where it reaches its stage's end the voice's own envelope goes on to
    the next stage. */
template <typename L>
class AmpEnvelopeLanes
{
    using Float = typename L::Float;

public:
    AmpEnvelopeLanes (AmpEnvelope* const* voiceEnvelopes, int voiceCount)
        : count (voiceCount)
    {
        for (int lane = 0; lane < count; ++lane)
        {
            envelopes[lane] = voiceEnvelopes[lane];
            enter (lane);
        }
    }

    /** The next n levels of each voice, into rows[0..count). */
    void render (float* const* rows, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            auto value = level + step;
            const auto ended = L::either (value >= riseEnd, value <= fallEnd);
            level = value;
            if (L::any (ended))
                value = endStages (value, ended);

            for (int lane = 0; lane < count; ++lane)
                rows[lane][i] = L::get (value, lane);
        }

        for (int lane = 0; lane < count; ++lane)
            envelopes[lane]->level = L::get (level, lane);
    }

private:
    void enter (int lane)
    {
        const auto segment = envelopes[lane]->enterSegment();
        L::set (level, lane, envelopes[lane]->level);
        L::set (step, lane, segment.step);
        L::set (riseEnd, lane, segment.riseEnd);
        L::set (fallEnd, lane, segment.fallEnd);
    }

    template <typename Mask>
    Float endStages (Float value, Mask ended)
    {
        for (int lane = 0; lane < count; ++lane)
        {
            if (! L::isSet (ended, lane))
                continue;

            // The sample is the stage's end; the next sample is the next stage's.
            auto& envelope = *envelopes[lane];
            envelope.endStage();
            L::set (value, lane, envelope.level);
            enter (lane);
        }

        return value;
    }

    // Lanes beyond count hold a level that never moves nor ends.
    AmpEnvelope* envelopes[L::width] {};
    int count;
    Float level = L::broadcast (0.0f), step = L::broadcast (0.0f);
    Float riseEnd = L::broadcast (std::numeric_limits<float>::quiet_NaN());
    Float fallEnd = riseEnd;
};

inline void AmpEnvelope::render (float* out, int n)
{
    AmpEnvelope* self[] { this };
    AmpEnvelopeLanes<lanes::Lanes<1>> (self, 1).render (&out, n);
}
