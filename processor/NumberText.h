#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The value of text that is one finite number and nothing else (white space
    around it aside), or nothing: "nan", "inf", "1e999", "" and "2 dB" give
    nothing. */
std::optional<double> parseFiniteNumber (const juce::String& text);
