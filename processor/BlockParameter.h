#pragma once

#include <atomic>
#include <cmath>

/** A parameter's plain value as the audio thread reads it, once per block.
    A host, automation or a typed text can leave a value that is not a finite
    number; the read then gives the last finite one instead, so a single bad
    value never reaches the voices, whose filters would keep it for good. */
class BlockParameter
{
public:
    explicit BlockParameter (std::atomic<float>* rawValue)
        : raw (rawValue), lastFinite (rawValue->load())
    {
    }

    float read() noexcept
    {
        const auto value = raw->load (std::memory_order_relaxed);
        if (std::isfinite (value))
            lastFinite = value;

        return lastFinite;
    }

private:
    std::atomic<float>* raw;
    float lastFinite;
};
