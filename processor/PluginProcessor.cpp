#include "PluginProcessor.h"

#include "NumberText.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace
{
    juce::String withDecimals (float value, int decimals, const char* suffix)
    {
        return juce::String ((double) value, decimals, false) + suffix;
    }

    juce::String secondSliderValueToText (float value) { return withDecimals (value, 3, " sec"); }
    float secondSliderTextToValue (const juce::String& text) { return readLeadingNumber (text); }

    juce::String gainSliderValueToText (float value)
    {
        return withDecimals (20.0f * std::log10 (juce::jmax (value, 0.001f)), 2, " dB");
    }

    float gainSliderTextToValue (const juce::String& text)
    {
        const auto decibels = readLeadingNumber (text);
        if (decibels < -60.0f)
            return 0.001f;
        return std::pow (10.0f, juce::jmin (decibels, 18.0f) * 0.05f);
    }

    // The factor pairs all write four decimals and " x", and read a plain number.
    juce::String factorText (float value) { return withDecimals (value, 4, " x"); }
    float factorValue (const juce::String& text) { return readLeadingNumber (text); }

    juce::String detuneSliderValueToText (float value) { return factorText (value); }
    float detuneSliderTextToValue (const juce::String& text) { return factorValue (text); }
    juce::String sharpSliderValueToText (float value) { return factorText (value); }
    float sharpSliderTextToValue (const juce::String& text) { return factorValue (text); }
    juce::String modSliderValueToText (float value) { return factorText (value); }
    float modSliderTextToValue (const juce::String& text) { return factorValue (text); }
    juce::String cutoffSliderValueToText (float value) { return factorText (value); }
    float cutoffSliderTextToValue (const juce::String& text) { return factorValue (text); }
    juce::String resonanceSliderValueToText (float value) { return factorText (value); }
    float resonanceSliderTextToValue (const juce::String& text) { return factorValue (text); }
    juce::String filtAttackSliderValueToText (float value) { return factorText (value); }
    float filtAttackSliderTextToValue (const juce::String& text) { return factorValue (text); }
    juce::String filtDecaySliderValueToText (float value) { return factorText (value); }
    float filtDecaySliderTextToValue (const juce::String& text) { return factorValue (text); }
    juce::String filtReleaseSliderValueToText (float value) { return factorText (value); }
    float filtReleaseSliderTextToValue (const juce::String& text) { return factorValue (text); }
    juce::String filtSustainSliderValueToText (float value) { return factorText (value); }
    float filtSustainSliderTextToValue (const juce::String& text) { return factorValue (text); }

    struct FormatterPair
    {
        juce::String (*valueToText) (float);
        float (*textToValue) (const juce::String&);
    };

    constexpr FormatterPair second { secondSliderValueToText, secondSliderTextToValue };
    constexpr FormatterPair gain { gainSliderValueToText, gainSliderTextToValue };
    constexpr FormatterPair detune { detuneSliderValueToText, detuneSliderTextToValue };
    constexpr FormatterPair sharp { sharpSliderValueToText, sharpSliderTextToValue };
    constexpr FormatterPair mod { modSliderValueToText, modSliderTextToValue };
    constexpr FormatterPair cutoff { cutoffSliderValueToText, cutoffSliderTextToValue };
    constexpr FormatterPair resonance { resonanceSliderValueToText, resonanceSliderTextToValue };
    constexpr FormatterPair filtAttack { filtAttackSliderValueToText, filtAttackSliderTextToValue };
    constexpr FormatterPair filtDecay { filtDecaySliderValueToText, filtDecaySliderTextToValue };
    constexpr FormatterPair filtRelease { filtReleaseSliderValueToText, filtReleaseSliderTextToValue };
    constexpr FormatterPair filtSustain { filtSustainSliderValueToText, filtSustainSliderTextToValue };
    constexpr FormatterPair stepped { nullptr, nullptr };

    struct ParameterRow
    {
        const char* identifier;
        const char* name;
        float start, end, step, skew, defaultValue;
        FormatterPair formatters;
    };

    const ParameterRow parameterTable[] {
        { "attack",            "Attack",            0.001f, 1.0f,  0.001f,  0.5f, 0.002f, second },
        { "attackRate",        "AttackRate",        0.001f, 1.0f,  0.0001f, 0.5f, 0.78f,  second },
        { "attackShape",       "AttackShape",       0.001f, 1.0f,  0.0001f, 0.5f, 0.907f, second },
        { "decay",             "Decay",             0.001f, 10.0f, 0.001f,  0.5f, 1.678f, second },
        { "sustain",           "Sustain",           0.001f, 1.0f,  0.001f,  0.3f, 0.708f, gain },
        { "release",           "Release",           0.001f, 1.0f,  0.001f,  0.5f, 0.03f,  second },
        { "detune",            "Detune",            0.5f,   2.0f,  0.0001f, 1.0f, 1.0f,   detune },
        { "type",              "Type",              0.0f,   19.0f, 1.0f,    1.0f, 14.0f,  stepped },
        { "filterType",        "FilterType",        0.0f,   2.0f,  1.0f,    1.0f, 2.0f,   stepped },
        { "space",             "Space",             0.0f,   4.0f,  1.0f,    1.0f, 0.0f,   stepped },
        { "sharp",             "Sharp",             0.0f,   1.0f,  0.0001f, 0.5f, 0.1f,   sharp },
        { "mod",               "Mod",               0.0f,   1.0f,  0.0001f, 0.5f, 0.3f,   mod },
        { "greaseMod",         "GreaseMod",         0.0f,   1.0f,  0.0001f, 0.5f, 0.3f,   mod },
        { "cutoff",            "Cutoff",            0.0f,   1.0f,  0.0001f, 0.5f, 0.01f,  cutoff },
        { "cutoffMod",         "CutoffMod",         0.0f,   1.0f,  0.0001f, 0.5f, 0.1f,   mod },
        { "resonance",         "Resonance",         0.0f,   1.0f,  0.0001f, 0.5f, 0.05f,  resonance },
        { "bassoff",           "Bassoff",           0.0f,   1.0f,  0.0001f, 0.5f, 0.05f,  resonance },
        { "gain",              "Gain",              0.001f, 7.94f, 0.001f,  0.3f, 0.5f,   gain },
        { "filtVelocity",      "FilterVelocity",    0.0f,   1.0f,  0.0001f, 0.5f, 0.0f,   filtAttack },
        { "filtAmount",        "FilterAmount",      0.0f,   1.0f,  0.0001f, 0.5f, 0.0f,   filtAttack },
        { "filtAttack",        "FilterAttack",      0.0f,   1.0f,  0.0001f, 0.5f, 0.1f,   filtAttack },
        { "filtSustain",       "FilterSustain",     0.0f,   1.0f,  0.0001f, 0.5f, 0.3f,   filtAttack },
        { "filtAttackShape",   "FilterAttackShape", 0.0f,   1.0f,  0.0001f, 0.5f, 0.3f,   filtAttack },
        { "filtDecay",         "FilterDecay",       0.0f,   1.0f,  0.0001f, 0.5f, 0.2f,   filtAttack },
        { "filtDecayShape",    "FilterDecayShape",  0.0f,   1.0f,  0.0001f, 0.5f, 0.3f,   filtDecay },
        { "filtRelease",       "FilterRelease",     0.0f,   1.0f,  0.0001f, 0.5f, 0.3f,   filtRelease },
        { "greaseAttack",      "GreaseAttack",      0.0f,   1.0f,  0.0001f, 0.5f, 0.3f,   filtAttack },
        { "greaseAttackShape", "greaseAttackShape", 0.0f,   1.0f,  0.0001f, 0.5f, 0.3f,   filtAttack },
        { "greaseDecay",       "greaseDecay",       0.0f,   1.0f,  0.0001f, 0.5f, 0.3f,   filtAttack },
        { "greaseDecayShape",  "greaseDecayShape",  0.0f,   1.0f,  0.0001f, 0.5f, 0.3f,   filtDecay },
        { "greaseSustain",     "greaseSustain",     0.0f,   1.0f,  0.0001f, 0.5f, 0.3f,   filtSustain },
        { "greaseRelease",     "greaseRelease",     0.0f,   1.0f,  0.0001f, 0.5f, 0.3f,   filtRelease },
        { "greaseVelocity",    "greaseVelocity",    -1.0f,  1.0f,  0.0001f, 0.5f, 0.32f,  filtAttack },
        { "greaseKeyboard",    "greaseKeyboard",    -1.0f,  1.0f,  0.0001f, 0.5f, -0.89f, filtAttack },
        { "gravyVelocity",     "gravyVelocity",     0.0f,   1.0f,  0.0001f, 0.5f, 0.77f,  filtAttack },
        { "gravyKeyboard",     "gravyKeyboard",     0.0f,   1.0f,  0.0001f, 0.5f, 0.14f,  filtAttack },
        { "cutoffVelocity",    "cutoffVelocity",    0.0f,   1.0f,  0.0001f, 0.5f, 0.1f,   filtAttack },
        { "cutoffKeyboard",    "cutoffKeyboard",    0.0f,   1.0f,  0.0001f, 0.5f, 0.1f,   filtAttack },
        { "filtFMVelocity",    "filtFMVelocity",    0.0f,   1.0f,  0.0001f, 0.5f, 0.1f,   filtAttack },
        { "filtFM",            "filtFM",            0.0f,   1.0f,  0.0001f, 0.5f, 0.1f,   filtAttack },
    };

    std::unique_ptr<juce::AudioProcessorValueTreeState::Parameter> makeParameter (const ParameterRow& row)
    {
        using Parameter = juce::AudioProcessorValueTreeState::Parameter;

        juce::AudioProcessorValueTreeStateParameterAttributes attributes;

        if (row.formatters.valueToText != nullptr)
        {
            attributes = attributes
                .withStringFromValueFunction ([toText = row.formatters.valueToText] (float value, int) { return toText (value); })
                .withValueFromStringFunction (row.formatters.textToValue);
        }

        return std::make_unique<Parameter> (juce::ParameterID { row.identifier, 1 },
                                            row.name,
                                            juce::NormalisableRange<float> (row.start, row.end, row.step, row.skew),
                                            row.defaultValue,
                                            attributes);
    }

    /** Gives every parameter that the blob leaves out, or whose value is not a
        finite number, its current value, so that loading keeps it as it is
        (JUCE would otherwise reset it to its default, or poison it). Readable
        values are written back in JUCE's own notation, because JUCE's number
        reader overflows on exponents of many digits. */
    void keepCurrentValuesWhereUnreadable (juce::XmlElement& root, juce::AudioProcessorValueTreeState& tree)
    {
        auto currentValue = [&tree] (const juce::String& id) { return (double) tree.getRawParameterValue (id)->load(); };

        for (auto* element : root.getChildIterator())
        {
            const auto id = element->getStringAttribute ("id");
            if (tree.getParameter (id) == nullptr)
                continue;

            const auto value = element->hasAttribute ("value") ? parseFiniteNumber (element->getStringAttribute ("value"))
                                                               : std::nullopt;
            element->setAttribute ("value", value ? *value : currentValue (id));
        }

        for (auto* base : tree.processor.getParameters())
        {
            if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
                parameter != nullptr && root.getChildByAttribute ("id", parameter->paramID) == nullptr)
            {
                auto* element = root.createNewChildElement ("PARAM");
                element->setAttribute ("id", parameter->paramID);
                element->setAttribute ("value", currentValue (parameter->paramID));
            }
        }
    }
}

namespace
{
    /** Whether the bytes are well-formed UTF-8 (RFC 3629: no overlong
        forms, no surrogates, nothing above U+10FFFF), every sequence complete
        within them. JUCE's own check lets some malformed ones through, which
        its string code then miscounts. */
    bool isStrictUtf8 (std::string_view text)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (text.data());
        const auto length = text.size();

        for (size_t i = 0; i < length;)
        {
            const auto lead = bytes[i];
            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            size_t extra = 0;
            unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte
            if (lead >= 0xc2 && lead <= 0xdf)       { extra = 1; }
            else if (lead == 0xe0)                  { extra = 2; low = 0xa0; }
            else if (lead == 0xed)                  { extra = 2; high = 0x9f; }
            else if (lead >= 0xe1 && lead <= 0xef)  { extra = 2; }
            else if (lead == 0xf0)                  { extra = 3; low = 0x90; }
            else if (lead == 0xf4)                  { extra = 3; high = 0x8f; }
            else if (lead >= 0xf1 && lead <= 0xf3)  { extra = 3; }
            else                                    { return false; }

            if (i + extra >= length || bytes[i + 1] < low || bytes[i + 1] > high)
                return false;

            for (size_t k = 2; k <= extra; ++k)
                if ((bytes[i + k] & 0xc0) != 0x80)
                    return false;

            i += extra + 1;
        }

        return true;
    }
}

std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    // The checks of JUCE's getXmlFromBinary: longer than the header, the
    // magic number, a positive length, and text no longer than what is there.
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
        return nullptr;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declaredLength <= 0)
        return nullptr;

    // The text ends at its first zero byte: JUCE would keep the bytes after
    // one, unchecked, where its XML reader can still run into them.
    const std::string_view whole (bytes + 8, (size_t) juce::jmin (sizeInBytes - 8, declaredLength));
    const auto text = whole.substr (0, whole.find ('\0'));

    // JUCE's XML reader also runs past the end of text that is not valid
    // UTF-8 or that stops inside a numeric character reference, can loop on
    // malformed comments, and expands entities declared in a document type
    // without limit, so a few hundred bytes can keep it busy for minutes.
    // A saved state is one declaration and plain elements: a blob with
    // markup beyond that ("<!" or a second "<?") or character references is
    // refused before it is parsed.
    if (! isStrictUtf8 (text))
        return nullptr;

    const auto declarationEnd = text.rfind ("<?", 0) == 0 ? text.find ("?>") : 0;
    if (declarationEnd == std::string_view::npos
        || text.find ("&#") != std::string_view::npos
        || text.find ("<!") != std::string_view::npos
        || text.find ("<?", declarationEnd) != std::string_view::npos)
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
}

juce::StringArray itemNamesOf (juce::StringRef parameterId)
{
    auto namesOf = [] (const auto& names) { return juce::StringArray (names.data(), (int) names.size()); };

    if (parameterId == juce::StringRef ("type"))
        return namesOf (waveTypeNames);
    if (parameterId == juce::StringRef ("filterType"))
        return namesOf (toneFilterNames);
    if (parameterId == juce::StringRef ("space"))
        return namesOf (SpaceModes::names);
    return {};
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::Parameter>> parameters;

    for (const auto& row : parameterTable)
        parameters.push_back (makeParameter (row));

    return { parameters.begin(), parameters.end() };
}

//==============================================================================
plimosynth2::RawParameters::RawParameters (juce::AudioProcessorValueTreeState& tree)
    : space (tree.getRawParameterValue ("space")),
      attack (tree.getRawParameterValue ("attack")),
      decay (tree.getRawParameterValue ("decay")),
      sustain (tree.getRawParameterValue ("sustain")),
      release (tree.getRawParameterValue ("release")),
      gain (tree.getRawParameterValue ("gain"))
{
    for (const auto& selector : voiceSelectors)
        selectors.emplace_back (tree.getRawParameterValue (selector.parameterID));

    for (const auto& setting : voiceSettings)
        settings.emplace_back (tree.getRawParameterValue (setting.parameterID));
}

plimosynth2::plimosynth2 (const Edition& editionToBuild, EditorFactory editorFactory)
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      edition (editionToBuild),
      apvts (*this, nullptr, juce::Identifier (edition.name), createParameterLayout()),
      makeEditor (editorFactory),
      raw (apvts)
{
    for (int i = 0; i < polyphony; ++i)
        synth.addVoice (new MySynthesiserVoice (edition.toneCutoffScale));

    synth.addSound (new MySynthesiserSound());
}

plimosynth2::~plimosynth2() = default;

const juce::String plimosynth2::getName() const { return edition.name; }

void plimosynth2::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    keyboardState.reset();
    synth.setCurrentPlaybackSampleRate (sampleRate);
    spaceModes.clearHeldNotes();

    // Room for the block's MIDI as the audio thread plays it: the host's
    // events (JUCE's wrappers reserve up to 8 KiB of them), doubled by
    // "5thBelow", and the on-screen keyboard's.
    spaceModes.prepare (juce::jmax (65536, samplesPerBlock * 16));

    reportParameterValuesToLv2Host();
}

void plimosynth2::releaseResources()
{
    keyboardState.reset();
}

void plimosynth2::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto firstOutput = getTotalNumInputChannels();
    const auto lastOutput = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    // With every channel an output, the buffer's own clear is used: it knows
    // when nothing has been written since the last one and skips the work.
    if (firstOutput == 0 && lastOutput == buffer.getNumChannels())
        buffer.clear();
    else
        for (auto channel = firstOutput; channel < lastOutput; ++channel)
            buffer.clear (channel, 0, numSamples);

    // A key pressed in one mode and released in another would leave its note
    // hanging, so a change of mode releases every sounding note.
    const auto spaceMode = (int) raw.space.read();
    if (spaceMode != lastSpaceMode)
        synth.allNotesOff (0, true);
    lastSpaceMode = spaceMode;

    // The block is played from the processor's own buffer, reserved before
    // playing: the rewrite and the on-screen keyboard add events, and the
    // host's buffer, sized for its own events, would grow here.
    auto& blockMidi = spaceModes.rewrite (spaceMode, midi, ! isNonRealtime());
    midi.clear();
    keyboardState.processNextMidiBuffer (blockMidi, 0, numSamples, true);

    // With no voice sounding and no event to start one, the voices would add
    // only zeros, their cores stepping once each. Their settings then need
    // writing only when a parameter moved, or once after sounding blocks, in
    // which note starts and the types' own limits replace some of them.
    // (Nothing has written to the cleared channels since, so they need no
    // second clear.)
    const auto changes = parameterChanges.count();
    const auto sounding = ! blockMidi.isEmpty() || synth.isAnyVoiceSounding();

    if (sounding || soundedLastBlock || changes != deliveredChanges)
    {
        deliverVoiceSettings();
        deliveredChanges = changes;
    }

    soundedLastBlock = sounding;

    if (sounding)
        synth.renderNextBlock (buffer, blockMidi, 0, numSamples);
    else
        synth.stepIdleVoices();

    outputStage.process (buffer, raw.gain.read(), ! sounding);
}

void plimosynth2::deliverVoiceSettings()
{
    synth.setAmpEnvelopeParameters ({ raw.attack.read(), raw.decay.read(), raw.sustain.read(), raw.release.read() });

    for (size_t i = 0; i < voiceSelectors.size(); ++i)
        synth.setSelector (voiceSelectors[i], (int) raw.selectors[i].read());

    for (size_t i = 0; i < voiceSettings.size(); ++i)
        synth.set (voiceSettings[i], raw.settings[i].read());
}

double plimosynth2::getTailLengthSeconds() const { return 0.0; }
bool plimosynth2::acceptsMidi() const { return true; }
bool plimosynth2::producesMidi() const { return false; }
bool plimosynth2::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* plimosynth2::createEditor()
{
    return makeEditor != nullptr ? makeEditor (*this) : nullptr;
}

bool plimosynth2::hasEditor() const { return makeEditor != nullptr; }

int plimosynth2::getNumPrograms() { return 1; }
int plimosynth2::getCurrentProgram() { return 0; }
void plimosynth2::setCurrentProgram (int) {}
const juce::String plimosynth2::getProgramName (int) { return {}; }
void plimosynth2::changeProgramName (int, const juce::String&) {}

void plimosynth2::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void plimosynth2::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlob (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    keepCurrentValuesWhereUnreadable (*xml, apvts);

    // Keep the edition's own spelling of the tag, whatever case the blob used.
    juce::ValueTree restored (apvts.state.getType());
    restored.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
    apvts.replaceState (restored);

    reportParameterValuesToLv2Host();
}

void plimosynth2::reportParameterValuesToLv2Host()
{
    // An LV2 host learns a value only from the plugin's patch:Set messages, which
    // JUCE's LV2 wrapper sends for the parameters it has seen change (it does
    // not answer a host's patch:Get), so after instantiation and after a state
    // load every value is announced once. Other formats let the host read the
    // values itself, and there an announcement would look like a user's edit.
    if (wrapperType != wrapperType_LV2)
        return;

    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

bool plimosynth2::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}
