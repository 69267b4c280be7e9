#pragma once

#include <cmath>

/** One-shot rising curve that fades a note in. Its length is counted in
    steps of a fixed 96000 per ramp, whatever the playback rate. */
class RampShaper
{
public:
    void reset()
    {
        position = 0.0f;
        rate = 1;
        divisor = 96000.0f;
        lastRateSetting = -1.0f;
    }

    /** Moves one step on, for a sample whose factor is not wanted. Once the
        ramp has run out it stays where it is. */
    void advance (float rateSetting)
    {
        if (position >= 1.0f)
            return;

        // The step only changes with the rate setting, so its division is
        // done once per setting rather than once per sample.
        if (rateSetting != lastRateSetting)
        {
            lastRateSetting = rateSetting;
            rate = (int) (rateSetting * 100.0f);
            increment = (float) rate / divisor;
        }

        position = position + increment;
    }

    /** The factor for this sample; 1 once the ramp has run out. */
    float next (float rateSetting, float shape)
    {
        advance (rateSetting);

        if (position < 1.0f)
        {
            const auto p = std::pow (position, shape);
            return (p > 1.0f || p < 0.0f) ? 0.99f : p * 0.99f;
        }

        return 1.0f;
    }

    float getPosition() const { return position; }

private:
    float position = 0.0f;
    int rate = 1;
    float divisor = 96000.0f;
    float lastRateSetting = -1.0f;
    float increment = 0.0f;
};
