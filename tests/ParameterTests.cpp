/*
 * Pins down the processor's parameters as hosts see them: their order, ranges, steps, skews and
 * defaults, the text their formatters write, how typed text is read back, and how values set from
 * outside are clamped and snapped. Each test builds a fresh processor through ParameterTest, so
 * every parameter starts at its default. Text goes through the parameter's own round trip: a plain
 * value is normalised before getText, and the normalised result of getValueForText is made plain
 * again.
 */
#include "TestHelpers.h"

using namespace test_helpers;

namespace
{
    // One row of expectations: range start and end, step, skew, plain default, and the text
    // getCurrentValueAsText gives for that default.
    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        float start, end, step, skew, defaultValue;
        const char* defaultText;
    };

    // Rows are matched to the processor's parameters by position, so their order must be the
    // creation order. The first test asserts exactly 40 parameters before indexing, which is the
    // number of rows here.
    const ExpectedParameter expectedParameters[] {
        { "attack", "Attack", 0.001f, 1, 0.001f, 0.5f, 0.002f, "0.002 sec" },
        { "attackRate", "AttackRate", 0.001f, 1, 0.0001f, 0.5f, 0.78f, "0.780 sec" },
        { "attackShape", "AttackShape", 0.001f, 1, 0.0001f, 0.5f, 0.907f, "0.907 sec" },
        { "decay", "Decay", 0.001f, 10, 0.001f, 0.5f, 1.678f, "1.678 sec" },
        { "sustain", "Sustain", 0.001f, 1, 0.001f, 0.3f, 0.708f, "-3.00 dB" },
        { "release", "Release", 0.001f, 1, 0.001f, 0.5f, 0.03f, "0.030 sec" },
        { "detune", "Detune", 0.5f, 2, 0.0001f, 1, 1, "1.0000 x" },
        { "type", "Type", 0, 19, 1, 1, 14, "14" },
        { "filterType", "FilterType", 0, 2, 1, 1, 2, "2" },
        { "space", "Space", 0, 4, 1, 1, 0, "0" },
        { "sharp", "Sharp", 0, 1, 0.0001f, 0.5f, 0.1f, "0.1000 x" },
        { "mod", "Mod", 0, 1, 0.0001f, 0.5f, 0.3f, "0.3000 x" },
        { "greaseMod", "GreaseMod", 0, 1, 0.0001f, 0.5f, 0.3f, "0.3000 x" },
        { "cutoff", "Cutoff", 0, 1, 0.0001f, 0.5f, 0.01f, "0.0100 x" },
        { "cutoffMod", "CutoffMod", 0, 1, 0.0001f, 0.5f, 0.1f, "0.1000 x" },
        { "resonance", "Resonance", 0, 1, 0.0001f, 0.5f, 0.05f, "0.0500 x" },
        { "bassoff", "Bassoff", 0, 1, 0.0001f, 0.5f, 0.05f, "0.0500 x" },
        { "gain", "Gain", 0.001f, 7.94f, 0.001f, 0.3f, 0.5f, "-6.02 dB" },
        { "filtVelocity", "FilterVelocity", 0, 1, 0.0001f, 0.5f, 0, "0.0000 x" },
        { "filtAmount", "FilterAmount", 0, 1, 0.0001f, 0.5f, 0, "0.0000 x" },
        { "filtAttack", "FilterAttack", 0, 1, 0.0001f, 0.5f, 0.1f, "0.1000 x" },
        { "filtSustain", "FilterSustain", 0, 1, 0.0001f, 0.5f, 0.3f, "0.3000 x" },
        { "filtAttackShape", "FilterAttackShape", 0, 1, 0.0001f, 0.5f, 0.3f, "0.3000 x" },
        { "filtDecay", "FilterDecay", 0, 1, 0.0001f, 0.5f, 0.2f, "0.2000 x" },
        { "filtDecayShape", "FilterDecayShape", 0, 1, 0.0001f, 0.5f, 0.3f, "0.3000 x" },
        { "filtRelease", "FilterRelease", 0, 1, 0.0001f, 0.5f, 0.3f, "0.3000 x" },
        { "greaseAttack", "GreaseAttack", 0, 1, 0.0001f, 0.5f, 0.3f, "0.3000 x" },
        { "greaseAttackShape", "greaseAttackShape", 0, 1, 0.0001f, 0.5f, 0.3f, "0.3000 x" },
        { "greaseDecay", "greaseDecay", 0, 1, 0.0001f, 0.5f, 0.3f, "0.3000 x" },
        { "greaseDecayShape", "greaseDecayShape", 0, 1, 0.0001f, 0.5f, 0.3f, "0.3000 x" },
        { "greaseSustain", "greaseSustain", 0, 1, 0.0001f, 0.5f, 0.3f, "0.3000 x" },
        { "greaseRelease", "greaseRelease", 0, 1, 0.0001f, 0.5f, 0.3f, "0.3000 x" },
        { "greaseVelocity", "greaseVelocity", -1, 1, 0.0001f, 0.5f, 0.32f, "0.3200 x" },
        { "greaseKeyboard", "greaseKeyboard", -1, 1, 0.0001f, 0.5f, -0.89f, "-0.8900 x" },
        { "gravyVelocity", "gravyVelocity", 0, 1, 0.0001f, 0.5f, 0.77f, "0.7700 x" },
        { "gravyKeyboard", "gravyKeyboard", 0, 1, 0.0001f, 0.5f, 0.14f, "0.1400 x" },
        { "cutoffVelocity", "cutoffVelocity", 0, 1, 0.0001f, 0.5f, 0.1f, "0.1000 x" },
        { "cutoffKeyboard", "cutoffKeyboard", 0, 1, 0.0001f, 0.5f, 0.1f, "0.1000 x" },
        { "filtFMVelocity", "filtFMVelocity", 0, 1, 0.0001f, 0.5f, 0.1f, "0.1000 x" },
        { "filtFM", "filtFM", 0, 1, 0.0001f, 0.5f, 0.1f, "0.1000 x" },
    };

    class ParameterTest : public testing::Test
    {
    protected:
        // Looks the parameter up by ID and reports an unknown ID as a test failure that names it.
        juce::RangedAudioParameter& parameter (const char* id)
        {
            auto* result = processor->apvts.getParameter (id);
            EXPECT_NE (result, nullptr) << id;
            return *result;
        }

        // Gives the text for a plain value; for example, gain 0.5 is normalised, formatted and
        // shown as "-6.02 dB".
        juce::String textFor (const char* id, float plainValue)
        {
            auto& p = parameter (id);
            return p.getText (p.convertTo0to1 (plainValue), 0);
        }

        // Reads text the way a host's text field does and returns the plain value.
        float valueFor (const char* id, const char* text)
        {
            auto& p = parameter (id);
            return p.convertFrom0to1 (p.getValueForText (text));
        }

        // Made anew for each test, so changes in one test never reach another.
        std::unique_ptr<plimosynth2> processor = makeProcessor();
    };
}

TEST_F (ParameterTest, TheFortyParametersAreCreatedInTheirFixedOrderWithTheirRangesAndDefaults)
{
    const auto& parameters = processor->getParameters();
    ASSERT_EQ (parameters.size(), 40);

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* p = dynamic_cast<juce::AudioProcessorValueTreeState::Parameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (p->paramID, expected.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), expected.name);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->range.start, expected.start);
        EXPECT_EQ (p->range.end, expected.end);
        EXPECT_EQ (p->range.interval, expected.step);
        EXPECT_EQ (p->range.skew, expected.skew);
        EXPECT_FALSE (p->range.symmetricSkew);
        // Both the declared default and the current value must match, since nothing has moved the
        // parameter since construction.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), expected.defaultValue);
        EXPECT_FLOAT_EQ (p->get(), expected.defaultValue);
        EXPECT_EQ (p->getCurrentValueAsText(), expected.defaultText);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        // Stepped parameters such as type are still not reported as discrete.
        EXPECT_FALSE (p->isDiscrete());
        EXPECT_FALSE (p->isBoolean());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
}

TEST_F (ParameterTest, SteppedParametersShowWholeNumbersAndTypeDefaultsToFourteenNineteenths)
{
    // Type's default of 14 on its 0 to 19 range gives the normalised value 14/19, about 0.737.
    EXPECT_FLOAT_EQ (parameter ("type").getValue(), 14.0f / 19.0f);
    EXPECT_EQ (textFor ("type", 3.0f), "3");
    EXPECT_EQ (textFor ("filterType", 0.0f), "0");
    EXPECT_EQ (textFor ("space", 4.0f), "4");
}

TEST_F (ParameterTest, ValuesSetFromOutsideAreClampedAndSnappedToTheStep)
{
    // Each case shows one rule. 0.0004 and 12 fall outside attack's and decay's ranges and clamp
    // to their ends. 0.12346 snaps to attackRate's 0.0001 step as 0.1235. 0.0123 snaps to attack's
    // 0.001 step as 0.012. Type's 7.4 becomes 7.
    const struct { const char* id; float set; float expected; } cases[] {
        { "attack", 0.0004f, 0.001f },
        { "decay", 12.0f, 10.0f },
        { "attackRate", 0.12346f, 0.1235f },
        { "attack", 0.0123f, 0.012f },
        { "greaseKeyboard", -3.0f, -1.0f },
        { "type", 7.4f, 7.0f },
    };

    for (const auto& c : cases)
    {
        setParameter (*processor, c.id, c.set);
        EXPECT_NEAR (parameterValue (*processor, c.id), c.expected, 1.0e-6f) << c.id << " set to " << c.set;
    }
}

TEST_F (ParameterTest, FormattersWriteTheirUnitsWithFixedDecimals)
{
    // Level parameters show the decibels of the linear value with two decimals: 20·log10(0.5) =
    // -6.02, and 7.94 gives 18.00. Times show three decimals with "sec", and the others show four
    // decimals with "x".
    const struct { const char* id; float value; const char* text; } cases[] {
        { "attack", 0.002f, "0.002 sec" },
        { "decay", 10.0f, "10.000 sec" },
        { "gain", 0.5f, "-6.02 dB" },
        { "sustain", 0.708f, "-3.00 dB" },
        { "gain", 7.94f, "18.00 dB" },
        { "gain", 0.001f, "-60.00 dB" },
        { "detune", 1.0f, "1.0000 x" },
        { "greaseKeyboard", -0.89f, "-0.8900 x" },
        { "cutoff", 0.01f, "0.0100 x" },
        { "greaseSustain", 0.25f, "0.2500 x" },
        { "filtDecayShape", 0.5f, "0.5000 x" },
        { "greaseRelease", 1.0f, "1.0000 x" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (textFor (c.id, c.value), c.text) << c.id;
}

TEST_F (ParameterTest, TypedTextIsReadUpToItsUnitThenClampedByTheRange)
{
    // Gain and sustain take decibels: "-6" gives 10^(-6/20) ≈ 0.501, anything under -60 gives
    // 0.001, and "30" is held to 18 dB, about 7.943, then clamped to 7.94. Text with no number
    // reads as 0, so "loud" means 0 dB, that is 1.0, and "sec" for attack clamps up to 0.001.
    const struct { const char* id; const char* text; float expected; } cases[] {
        { "gain", "0 dB", 1.0f },
        { "gain", "-6", 0.501f },
        { "gain", "-60", 0.001f },
        { "gain", "-75", 0.001f },
        { "gain", "30", 7.94f },
        { "sustain", "18 dB", 1.0f },
        { "sustain", "-20 dB", 0.1f },
        { "gain", "loud", 1.0f },
        { "attack", "0.25 sec", 0.25f },
        { "attack", "sec", 0.001f },
        { "decay", "12", 10.0f },
        { "detune", "1.5 x", 1.5f },
        { "cutoff", "nothing", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (valueFor (c.id, c.text), c.expected, 0.0006f) << c.id << " from " << c.text;
}

TEST_F (ParameterTest, EveryFormatterPairReadsTextThatIsNoNumberAsZero)
{
    // One parameter for each of the eleven pairs; the gain pair then applies
    // its decibel rules to whatever number it read.
    const struct { const char* id; bool decibels; } pairs[] {
        { "attack", false }, { "gain", true }, { "detune", false }, { "sharp", false }, { "mod", false },
        { "cutoff", false }, { "resonance", false }, { "filtAttack", false }, { "filtDecayShape", false },
        { "filtRelease", false }, { "greaseSustain", false },
    };

    const struct { const char* text; float number; } texts[] {
        { "nan", 0.0f }, { "NaN dB", 0.0f }, { "inf", 0.0f }, { "-inf", 0.0f }, { "infinity", 0.0f },
        { " 0.4 x", 0.4f }, { "-7.5 dB", -7.5f }, { ".25e1", 2.5f }, { "1e999", 3.4e38f }, { "-1e999", -3.4e38f },
    };

    // Mirrors the decibel rule checked above: below -60 dB gives 0.001, and levels are capped at
    // 18 dB before taking 10^(d/20).
    auto fromDecibels = [] (float d) { return d < -60.0f ? 0.001f : std::pow (10.0f, std::min (d, 18.0f) * 0.05f); };

    for (const auto& pair : pairs)
    {
        auto& p = parameter (pair.id);
        for (const auto& t : texts)
        {
            const auto read = pair.decibels ? fromDecibels (t.number) : t.number;
            // The expected value is the read number sent through the range and back, so it is
            // clamped and snapped as the parameter would do it. For example, "1e999" reads as
            // about 3.4e38 and ends at the range's top, which is 1 for attack.
            const auto expected = p.convertFrom0to1 (p.convertTo0to1 (read));
            // The tolerance scales with the expected value, so a zero expectation, as from "nan",
            // must be met exactly.
            EXPECT_NEAR (valueFor (pair.id, t.text), expected, std::abs (expected) * 1.0e-6f) << pair.id << " from \"" << t.text << '"';
        }
    }
}
