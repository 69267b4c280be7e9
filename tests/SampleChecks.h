/*
 * Checks rendered samples: whether all are finite, and the largest magnitude in a range.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

/** Plain checks of rendered samples, shared by every test binary. */
namespace sample_checks
{
    inline bool allFinite (const std::vector<float>& samples)
    {
        return std::all_of (samples.begin(), samples.end(), [] (float x) { return std::isfinite (x); });
    }

    /* Starts from 0, so an empty range gives 0. The end is clamped to the size, so the default
       SIZE_MAX means the last sample. */
    inline float peak (const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX)
    {
        float result = 0.0f;
        for (auto i = from; i < std::min (to, samples.size()); ++i)
            result = std::max (result, std::abs (samples[i]));
        return result;
    }
}
