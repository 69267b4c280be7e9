#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace
{
    bool isDigit (char c) { return c >= '0' && c <= '9'; }

    const char* skipDigits (const char* p, const char* end)
    {
        while (p != end && isDigit (*p))
            ++p;
        return p;
    }

    /** The end of the number that starts at p ([sign] digits [. digits]
        [e [sign] digits], with a digit somewhere before the exponent), or p
        itself when no number starts there. */
    const char* endOfNumber (const char* p, const char* end)
    {
        const auto* start = p;
        if (p != end && (*p == '+' || *p == '-'))
            ++p;

        const auto* integerEnd = skipDigits (p, end);
        auto hasDigits = integerEnd != p;
        p = integerEnd;

        if (p != end && *p == '.')
        {
            const auto* fractionEnd = skipDigits (p + 1, end);
            hasDigits = hasDigits || fractionEnd != p + 1;
            p = fractionEnd;
        }

        if (! hasDigits)
            return start;

        if (p != end && (*p == 'e' || *p == 'E'))
        {
            auto* exponent = p + 1;
            if (exponent != end && (*exponent == '+' || *exponent == '-'))
                ++exponent;

            if (const auto* exponentEnd = skipDigits (exponent, end); exponentEnd != exponent)
                p = exponentEnd;
        }

        return p;
    }

    /** For a number that a double cannot hold: whether it is too small for one
        (rather than too large), from the decimal place of its first
        significant digit plus its exponent. */
    bool isTooSmallForADouble (const char* p, const char* end)
    {
        if (*p == '+' || *p == '-')
            ++p;

        while (p != end && *p == '0')
            ++p;

        long long place = -1;
        for (; p != end && isDigit (*p); ++p)
            ++place;

        if (place < 0 && p != end && *p == '.')
        {
            for (++p; p != end && *p == '0'; ++p)
                --place;
        }

        p = std::find_if (p, end, [] (char c) { return c == 'e' || c == 'E'; });
        if (p == end)
            return place < 0;

        ++p;
        const auto negative = *p == '-';
        if (*p == '+' || *p == '-')
            ++p;

        long long exponent = 0;
        for (; p != end && exponent < 1000000000000LL; ++p)
            exponent = exponent * 10 + (*p - '0');

        return place + (negative ? -exponent : exponent) < 0;
    }

    struct ReadNumber
    {
        const char* end;
        std::optional<double> value; // empty when no number starts there or it is too large for a double
    };

    ReadNumber readNumber (const char* begin, const char* end)
    {
        const auto* numberEnd = endOfNumber (begin, end);
        if (numberEnd == begin)
            return { begin, 0.0 };

        // from_chars takes no leading plus sign.
        const auto* digits = *begin == '+' ? begin + 1 : begin;
        double value = 0.0;
        const auto result = std::from_chars (digits, numberEnd, value);

        if (result.ec == std::errc::result_out_of_range)
        {
            if (! isTooSmallForADouble (begin, numberEnd))
                return { numberEnd, std::nullopt };

            value = *begin == '-' ? -0.0 : 0.0;
        }

        return { numberEnd, value };
    }
}

std::optional<double> parseFiniteNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    if (utf8.empty())
        return std::nullopt;

    const auto* end = utf8.data() + utf8.size();
    const auto number = readNumber (utf8.data(), end);
    if (number.end != end)
        return std::nullopt;

    return number.value;
}

float readLeadingNumber (const juce::String& text)
{
    const auto utf8 = text.trimStart().toStdString();
    const auto number = readNumber (utf8.data(), utf8.data() + utf8.size());

    constexpr auto largest = (double) std::numeric_limits<float>::max();
    if (! number.value)
        return utf8[0] == '-' ? -(float) largest : (float) largest;

    return (float) juce::jlimit (-largest, largest, *number.value);
}
