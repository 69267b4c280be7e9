/*
 * Checks how parameter values travel from the processor into each voice's oscillator core, and how
 * the core works out derived values from them. floatRows pairs a parameter ID and a test value
 * with the Oscillator member that must end up holding it. That one table drives the delivery
 * check, the check that unrelated parameters touch nothing, and the check that a change made
 * during a note leaves the same worked-out state as a setting made before it. Values set on a
 * processor reach the voices only once a block has been rendered.
 */
#include "TestHelpers.h"

#include <algorithm>
#include <set>
#include <string>

using namespace test_helpers;

namespace
{
    struct Row
    {
        const char* parameter;
        float value;
        // A pointer to a float member of Oscillator; core.*(row.setting) reads that member from
        // any voice's core.
        float Oscillator::* setting;
    };

    // Each row has its own distinct value, so a value delivered to the wrong member would show up.
    // detune's 1.7 lies within the 0.5 to 2 limits checked further down.
    const Row floatRows[] {
        { "sharp", 0.61f, &Oscillator::sharp },
        { "mod", 0.42f, &Oscillator::mod },
        { "attackRate", 0.33f, &Oscillator::attackRate },
        { "attackShape", 0.21f, &Oscillator::attackShape },
        { "filtVelocity", 0.15f, &Oscillator::filtVelocity },
        { "greaseVelocity", -0.44f, &Oscillator::greaseVelocity },
        { "greaseKeyboard", 0.27f, &Oscillator::greaseKeyboard },
        { "gravyVelocity", 0.19f, &Oscillator::gravyVelocity },
        { "gravyKeyboard", 0.73f, &Oscillator::gravyKeyboard },
        { "filtAmount", 0.55f, &Oscillator::filtAmount },
        { "filtAttack", 0.64f, &Oscillator::filtAttack },
        { "filtFM", 0.71f, &Oscillator::filtFM },
        { "filtFMVelocity", 0.82f, &Oscillator::filtFMVelocity },
        { "filtSustain", 0.93f, &Oscillator::filtSustain },
        { "filtAttackShape", 0.13f, &Oscillator::filtAttackShape },
        { "filtRelease", 0.24f, &Oscillator::filtRelease },
        { "filtDecay", 0.35f, &Oscillator::filtDecay },
        { "filtDecayShape", 0.46f, &Oscillator::filtDecayShape },
        { "cutoff", 0.57f, &Oscillator::cutoff },
        { "cutoffKeyboard", 0.68f, &Oscillator::cutoffKeyboard },
        { "resonance", 0.79f, &Oscillator::resonance },
        { "bassoff", 0.8f, &Oscillator::bassoff },
        { "detune", 1.7f, &Oscillator::detune },
    };

}

TEST (SettingsDelivery, EveryRowReachesAllEightVoicesAtTheNextBlock)
{
    auto processor = makeProcessor();
    for (const auto& row : floatRows)
        setParameter (*processor, row.parameter, row.value);
    setParameter (*processor, "type", 9.0f);
    setParameter (*processor, "filterType", 1.0f);
    setParameter (*processor, "attack", 0.2f);
    setParameter (*processor, "decay", 2.0f);
    setParameter (*processor, "sustain", 0.5f);
    setParameter (*processor, "release", 0.4f);

    // Settings are passed on while processing, so one 32-sample block must run before the voices
    // hold them.
    renderBlock (*processor, 32);

    // Each of the eight voices is checked, not only one that would play next.
    for (int v = 0; v < 8; ++v)
    {
        auto& core = voiceOf (*processor, v).oscillator;
        for (const auto& row : floatRows)
            EXPECT_NEAR (core.*(row.setting), row.value, 1.0e-6f) << row.parameter << " voice " << v;
        EXPECT_EQ (core.oscType, 9);
        EXPECT_EQ (core.filterType, 1);

        const auto& adsr = voiceOf (*processor, v).ampEnvelope.getParameters();
        EXPECT_FLOAT_EQ (adsr.attack, 0.2f);
        EXPECT_FLOAT_EQ (adsr.decay, 2.0f);
        EXPECT_FLOAT_EQ (adsr.sustain, 0.5f);
        EXPECT_FLOAT_EQ (adsr.release, 0.4f);
    }
}

TEST (SettingsDelivery, ParametersThatReachNoVoiceChangeNoSetting)
{
    auto processor = makeProcessor();
    // The first block delivers the defaults, so before is the delivered default value.
    renderBlock (*processor, 32);
    const auto before = voiceOf (*processor, 3).oscillator.filtAmount;

    // None of these IDs appears in floatRows. They are set close to the top of their range to make
    // any leak into a voice setting obvious.
    for (const auto* id : { "greaseMod", "cutoffMod", "cutoffVelocity", "greaseAttack", "greaseAttackShape",
                            "greaseDecay", "greaseDecayShape", "greaseSustain", "greaseRelease" })
        setParameter (*processor, id, 0.97f);
    renderBlock (*processor, 32);

    for (const auto& row : floatRows)
    {
        // Each row gets a fresh processor rendered once as its baseline of defaults.
        auto reference = makeProcessor();
        renderBlock (*reference, 32);
        EXPECT_EQ (voiceOf (*processor, 3).oscillator.*(row.setting), voiceOf (*reference, 3).oscillator.*(row.setting)) << row.parameter;
    }
    EXPECT_EQ (voiceOf (*processor, 3).oscillator.filtAmount, before);
}

TEST (SettingsDelivery, VoiceSettersLimitOutOfRangeValues)
{
    MySynthesiserVoice voice (1.0f);
    // The setters clamp rather than reject: cutoff and filterType stop at 0, detune stays within
    // 0.5 to 2, and type stops at 19, the last of the twenty type items.
    voice.set (voiceSetting ("cutoff"), -0.5f);
    EXPECT_EQ (voice.oscillator.cutoff, 0.0f);
    voice.set (voiceSetting ("detune"), 2.5f);
    EXPECT_EQ (voice.oscillator.detune, 2.0f);
    voice.set (voiceSetting ("detune"), 0.1f);
    EXPECT_EQ (voice.oscillator.detune, 0.5f);
    voice.set (voiceSetting ("greaseKeyboard"), -3.0f);
    EXPECT_EQ (voice.oscillator.greaseKeyboard, -1.0f);
    voice.set (voiceSetting ("gravyVelocity"), 1.5f);
    EXPECT_EQ (voice.oscillator.gravyVelocity, 1.0f);
    voice.setSelector (voiceSelector ("type"), 25);
    EXPECT_EQ (voice.oscillator.oscType, 19);
    voice.setSelector (voiceSelector ("filterType"), -4);
    EXPECT_EQ (voice.oscillator.filterType, 0);
}

TEST (ShapeAmounts, GreaseAndGravyFollowVelocityAndKeyWithAFloorOfOneThousandth)
{
    Oscillator core (1.0f);
    core.oscType = 14;
    core.mod = 0.3f;
    core.greaseVelocity = 0.32f;
    core.greaseKeyboard = -0.89f;
    core.sharp = 0.1f;
    core.gravyVelocity = 0.77f;
    core.gravyKeyboard = 0.14f;
    core.noteNumber = 60;

    core.velocity = 1.0f;
    // Each change of velocity is followed by settingsChanged and step before grease or gravy is
    // read, the same order the fresh copy below uses.
    core.settingsChanged();
    core.step();
    // With greaseKeyboard at -0.89, grease sits exactly at its floor of 0.001.
    EXPECT_EQ (core.grease, 0.001f);

    core.velocity = 0.5f;
    core.settingsChanged();
    core.step();
    // Three terms are averaged: 0.1155, sharp's 0.1, and key 60 × 0.14 / 127 ≈ 0.0661. So (0.1155
    // + 0.1 + 0.0661) / 3 ≈ 0.0939.
    EXPECT_NEAR (core.gravy, (0.1155f + 0.1f + 60.0f * 0.14f / 127.0f) / 3.0f, 1.0e-6f);
    EXPECT_NEAR (core.gravy, 0.0939f, 1.0e-4f);
}

namespace
{
    /** What a voice has worked out from its settings and note, as plain numbers. */
    std::vector<double> workedOutValues (const Oscillator& core)
    {
        const auto& o = core;
        const auto& envelope = core.filterEnvelope;
        const auto& plan = core.getRunPlan();
        // Casting everything to double lets one vector hold the plan fields, derived increments,
        // shape amounts and filter envelope coefficients, so a single EXPECT_EQ compares them all.
        return { (double) plan.wave, (double) plan.toneFilter, (double) plan.cutoffFollowsEnvelope,
                 (double) plan.bassCut, o.phaseIncrement, o.timeIncrement, o.noteNumberValue,
                 o.index, o.bumpedGrease, o.fm4Fundamental, o.fm4Fourth, o.fm4Fifteenth, o.fundamental, o.second, o.third,
                 o.pulseSteepness, o.pulseTanh, o.sawSteepness, o.sawTanh, core.grease, core.gravy,
                 envelope.getAttackCoefficient(), envelope.getDecayCoefficient(), envelope.getReleaseCoefficient(),
                 envelope.getAttackTargetRatio(), envelope.getReleaseTargetRatio(), envelope.getSustainLevel() };
    }

    // Returns the core of the first active voice. If none is active it records a failure and falls
    // back to voice 0, so callers still get a reference.
    const Oscillator& soundingCore (plimosynth2& processor)
    {
        for (int v = 0; v < processor.synth.getNumVoices(); ++v)
            if (auto* voice = static_cast<MySynthesiserVoice*> (processor.synth.getVoice (v)); voice->isVoiceActive())
                return voice->oscillator;

        ADD_FAILURE() << "no voice sounds";
        return static_cast<MySynthesiserVoice*> (processor.synth.getVoice (0))->oscillator;
    }
}

TEST (SettingsDelivery, ASettingChangedWhileANoteSoundsIsWorkedOutAsIfTheNoteHadStartedWithIt)
{
    // A note whose shape amounts are not at their floor, so every row moves something.
    auto playNote = [] (plimosynth2& processor)
    {
        // An empty block, then a block that starts note 60 at velocity 100, then one more block,
        // so the values are read from a note that is already sounding.
        renderBlock (processor, 64);
        renderBlock (processor, 256, { { 0, noteOn (60, 100) } });
        renderBlock (processor, 256);
    };

    // Settings that the core reads afresh at every sample rather than working something out from.
    const std::set<std::string> readEverySample { "attackRate", "attackShape", "filtVelocity", "filtAmount", "filtFM",
                                                  "filtFMVelocity", "cutoff", "cutoffKeyboard", "resonance" };

    for (const auto& row : floatRows)
    {
        auto turnedWhileSounding = makeProcessor();
        // Both processors get the same greaseKeyboard first, so they differ only in whether the
        // row's value came before or after the note.
        setParameter (*turnedWhileSounding, "greaseKeyboard", 0.0f);
        playNote (*turnedWhileSounding);
        const auto before = workedOutValues (soundingCore (*turnedWhileSounding));
        setParameter (*turnedWhileSounding, row.parameter, row.value);
        renderBlock (*turnedWhileSounding, 256);
        const auto& core = soundingCore (*turnedWhileSounding);

        auto setBeforeTheNote = makeProcessor();
        setParameter (*setBeforeTheNote, "greaseKeyboard", 0.0f);
        setParameter (*setBeforeTheNote, row.parameter, row.value);
        playNote (*setBeforeTheNote);

        // The same core with everything worked out afresh.
        auto afresh = core;
        // A copy of the live core, forced through settingsChanged and step, gives a reference
        // worked out from scratch with the same note and settings.
        afresh.settingsChanged();
        afresh.step();

        // The live core must match both the one worked out from scratch and the one whose note
        // started with the setting already in place.
        EXPECT_EQ (workedOutValues (core), workedOutValues (afresh)) << row.parameter;
        EXPECT_EQ (workedOutValues (core), workedOutValues (soundingCore (*setBeforeTheNote))) << row.parameter;
        // Rows the core reads at every sample leave the worked-out values as they were, so only
        // the other rows must move something.
        if (readEverySample.count (row.parameter) == 0)
        {
            EXPECT_NE (workedOutValues (core), before) << row.parameter << " changes nothing worked out";
        }
    }
}
