#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Numbers in text are read the same way in every locale: a host that calls
// setlocale with a decimal comma must not change what a saved state or a
// typed value means.

/** The value of text that is one finite number and nothing else (white space
    around it aside), or nothing: "nan", "inf", "1e999", "" and "2 dB" give
    nothing. A number too small for a double reads as zero. */
std::optional<double> parseFiniteNumber (const juce::String& text);

/** The number that text starts with, as a text box reads what is typed: after
    any white space, an optional sign, digits, a decimal point and an exponent,
    as far as they form a number; what follows (a unit) is ignored. Text that
    does not start with a number gives 0, so "nan" and "inf" do too. Numbers
    beyond the float range give the largest float of their sign. */
float readLeadingNumber (const juce::String& text);
