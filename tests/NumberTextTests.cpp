/*
 * Checks two number readers against fixed tables of text and expected value. readLeadingNumber
 * takes the number at the start of typed text and ignores what follows it, while parseFiniteNumber
 * accepts only text that is a single finite number. Both tables run once in the default locale and
 * once under a comma-decimal locale, and the same results are expected both times.
 */
#include "TestHelpers.h"

#include "NumberText.h"

#include <limits>

using namespace test_helpers;

namespace
{
    constexpr auto largestFloat = std::numeric_limits<float>::max();

    // Text that starts with no number, or that spells a non-finite one, reads as 0. A too-large
    // number saturates, so "1e999" gives the largest float. "1,5" stops at the comma and gives 1.
    const struct { const char* text; float value; } leadingNumbers[] {
        { "0.25 sec", 0.25f },
        { "  -6 dB", -6.0f },
        { "+2.5e-1x", 0.25f },
        { ".5", 0.5f },
        { "-.5e1", -5.0f },
        { "5.", 5.0f },
        { "2E3", 2000.0f },
        { "1e", 1.0f },
        { "1e+ sec", 1.0f },
        { "1,5", 1.0f },
        { "0x1f", 0.0f },
        { "sec", 0.0f },
        { "", 0.0f },
        { ".", 0.0f },
        { "-", 0.0f },
        { "e5", 0.0f },
        { "nan", 0.0f },
        { "NaN", 0.0f },
        { "inf", 0.0f },
        { "-inf", 0.0f },
        { "infinity", 0.0f },
        { "-Infinity dB", 0.0f },
        { "1e999", largestFloat },
        { "-1e39", -largestFloat },
        { "1e-400", 0.0f },
        { "1e-50", 0.0f },
        { "12345678901234567890123", 1.2345679e22f },
    };

    // Anything other than one finite number padded by spaces gives no value: trailing units, a
    // comma, a bare exponent, and overflow past double's range as with "1e309". Underflow such as
    // "2e-99999999999" still gives 0.
    const struct { const char* text; std::optional<double> value; } wholeNumbers[] {
        { "0.5", 0.5 },
        { " 0.5 ", 0.5 },
        { "-3", -3.0 },
        { "+3", 3.0 },
        { "1e-3", 0.001 },
        { "0e999403952", 0.0 },
        { "2e-99999999999", 0.0 },
        { "0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
          "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001", 0.0 },
        { "1e309", std::nullopt },
        { "1e999", std::nullopt },
        { "-1e99999999999999999999", std::nullopt },
        { "", std::nullopt },
        { " ", std::nullopt },
        { "nan", std::nullopt },
        { "inf", std::nullopt },
        { "-inf", std::nullopt },
        { "infinity", std::nullopt },
        { "0.5 sec", std::nullopt },
        { "0,5", std::nullopt },
        { "1e", std::nullopt },
        { "0x10", std::nullopt },
        { ".", std::nullopt },
        { "- 1", std::nullopt },
        { "1 2", std::nullopt },
    };

    void expectNumbersReadAsDesigned()
    {
        for (const auto& c : leadingNumbers)
            EXPECT_EQ (readLeadingNumber (c.text), c.value) << '"' << c.text << '"';

        for (const auto& c : wholeNumbers)
            EXPECT_EQ (parseFiniteNumber (c.text), c.value) << '"' << c.text << '"';
    }
}

TEST (NumberText, TypedTextIsReadUpToItsUnitAndSavedTextOnlyWhenItIsOneFiniteNumber)
{
    expectNumbersReadAsDesigned();
}

TEST (CommaLocale, NumbersInTextAreReadAsInTheCLocale)
{
    ScopedCommaDecimalLocale locale;
    // When the locale cannot be set, the test is skipped rather than repeating the default-locale
    // check.
    if (! locale.active)
        GTEST_SKIP() << ScopedCommaDecimalLocale::unavailable;

    expectNumbersReadAsDesigned();
}
