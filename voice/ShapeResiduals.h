#pragma once

/** Polynomial corrections that smooth the jumps (step residuals) and the
    slope changes (integrated step residual) of the shape generators. */
namespace shape_residuals
{
    /** Step residual on the sample before the edge, 0 <= t <= 1. */
    inline float beforeStep (float t) { return 0.5f * t * t; }

    /** Step residual on the sample after the edge. */
    inline float afterStep (float t)
    {
        const auto u = 1.0f - t;
        return -0.5f * u * u;
    }

    /** Integrated step residual, for slope changes. */
    inline float integratedStep (float t)
    {
        const auto h = t * 0.5f;
        const auto h2 = h * h;
        return 0.1875f - h + 1.5f * h2 - h2 * h2;
    }
}
