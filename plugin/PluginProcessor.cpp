/*
 * Implements the processor around the value tree. The constructor caches the atomics and parameter
 * objects, so later audio-thread work builds no ID strings. processBlock clears unused outputs,
 * passes each short MIDI event to handleMidiMessage, pushes all parameter values to the engine
 * once, then runs the engine per sample. Saved state is JUCE's binary-wrapped XML. On restore it
 * is rejected if it nests too deeply or has the wrong root tag, and any non-finite value is
 * replaced before the tree is swapped in.
 */
#include "plugin/PluginProcessor.h"

#include "common/TextNesting.h"
#include "editor/MarovelEditor.h"
#include "plugin/ParameterLayout.h"
#include "plugin/QuitOnSignal.h"
#include "presets/Preset.h"

#include <cmath>
#include <cstring>

namespace
{
// A status byte plus at most two data bytes.
constexpr int maxChannelMessageBytes = 3;

// As juce::AudioProcessor::getXmlFromBinary, but a text that nests too deeply
// is refused before JUCE's recursive parser could overflow the stack on it:
// the standalone app restores its state at every start.
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    // The block must start with this magic word in its first four bytes, followed by a four-byte
    // little-endian text length. Requiring more than eight bytes ensures at least one byte of
    // text.
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;
    constexpr int headerBytes = 8;
    if (data == nullptr || sizeInBytes <= headerBytes || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    // A length of zero, or one that reads as negative, is refused.
    const auto textBytes = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (textBytes <= 0)
        return {};

    // The text is cut to the bytes actually present, so a header claiming more than the block
    // holds reads only what is there.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + headerBytes,
                                              juce::jmin (sizeInBytes - headerBytes, textBytes));
    if (marovel::nestsDeeperThan (text, marovel::TextSyntax::xml))
        return {};
    return juce::parseXML (text);
}
} // namespace

MarovelAudioProcessor::MarovelAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createParameterLayout())
{
    // These lookups depend on parameters, which the member initialiser has already built.
    engineValuesA = lookUpEngineValues (paramids::engineAPrefix);
    engineValuesB = lookUpEngineValues (paramids::engineBPrefix);
    spilloverValue = parameters.getRawParameterValue (paramids::spillover);
    spillFadeInValue = parameters.getRawParameterValue (paramids::spillFadeIn);
    spillTailMsValue = parameters.getRawParameterValue (paramids::spillTailMs);
    routingValue = parameters.getRawParameterValue (paramids::routing);
    masterBypassValue = parameters.getRawParameterValue (paramids::masterBypass);
    masterLevelValue = parameters.getRawParameterValue (paramids::masterLevel);
    lookUpMidiTargets();
    userPresetsFolder = locateUserPresetsFolder();

    // These pointers back engineParameter, which a Program Change recall uses on the audio thread.
    const auto& specs = engineParameterSpecs();
    for (size_t i = 0; i < specs.size(); ++i)
    {
        engineParametersA[i] = parameters.getParameter (engineParameterId (paramids::engineAPrefix, specs[i].idSuffix));
        engineParametersB[i] = parameters.getParameter (engineParameterId (paramids::engineBPrefix, specs[i].idSuffix));
        jassert (engineParametersA[i] != nullptr && engineParametersB[i] != nullptr);
    }
    routingParameter = parameters.getParameter (paramids::routing);
    spilloverParameter = parameters.getParameter (paramids::spillover);
    masterLevelParameter = parameters.getParameter (paramids::masterLevel);

    // Run from a terminal, the standalone app keeps its state on Ctrl-C,
    // SIGTERM and a hang-up as it does when its window is closed. Never inside
    // another host.
    if (wrapperType == wrapperType_Standalone && juce::JUCEApplicationBase::isStandaloneApp())
        marovel::quitOnTerminationSignals();
}

// Returns nullptr for an index past the table or for a prefix other than "a_" or "b_". Prefixes
// are compared by content, so any string equal to "a_" works, not only the paramids pointer.
juce::RangedAudioParameter* MarovelAudioProcessor::engineParameter (const char* prefix, std::size_t index) const
{
    if (index >= numEngineParameters)
        return nullptr;
    if (std::strcmp (prefix, paramids::engineAPrefix) == 0)
        return engineParametersA[index];
    if (std::strcmp (prefix, paramids::engineBPrefix) == 0)
        return engineParametersB[index];
    return nullptr;
}

MarovelAudioProcessor::~MarovelAudioProcessor() = default;

const juce::String MarovelAudioProcessor::getName() const { return "Marovel Reverb"; }

void MarovelAudioProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare ((float) sampleRate);
}

void MarovelAudioProcessor::releaseResources()
{
    // The engine keeps its memory until the next prepare or destruction.
}

void MarovelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Denormal floats are flushed for this block while the engine's feedback paths decay.
    juce::ScopedNoDenormals noDenormals;

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    // Output channels beyond the inputs carry no input data, so they are zeroed before processing.
    for (int channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    // Only channel messages of up to three bytes can be a Control or Program
    // Change. A longer event (SysEx) would be ignored anyway, and building a
    // juce::MidiMessage of it allocates its bytes on the heap.
    for (const auto event : midi)
        if (event.numBytes <= maxChannelMessageBytes)
            handleMidiMessage (event.getMessage());

    // This runs after the MIDI loop, so a Control or Program Change in this block already affects
    // this block's audio.
    pushParametersToEngine();

    const int numChannels = buffer.getNumChannels();
    // With no output channel nothing is processed. With a single channel, right stays null and the
    // engine's right output is dropped.
    float* left = numOutputs >= 1 && numChannels >= 1 ? buffer.getWritePointer (0) : nullptr;
    float* right = numOutputs >= 2 && numChannels >= 2 ? buffer.getWritePointer (1) : nullptr;
    if (left == nullptr)
        return;

    const bool stereoInput = numInputs >= 2 && right != nullptr;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float inL = left[i];
        // A mono input feeds the same sample to both engine inputs.
        const float inR = stereoInput ? right[i] : inL;
        float outL = 0.0f, outR = 0.0f;
        engine.processSample (inL, inR, outL, outR);
        left[i] = outL;
        if (right != nullptr)
            right[i] = outR;
    }
}

// Ten seconds equals the longest spillover drain, 10000 ms.
double MarovelAudioProcessor::getTailLengthSeconds() const { return 10.0; }
bool MarovelAudioProcessor::acceptsMidi() const { return true; }
bool MarovelAudioProcessor::producesMidi() const { return false; }
bool MarovelAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* MarovelAudioProcessor::createEditor()
{
    return new MarovelAudioProcessorEditor (*this);
}

bool MarovelAudioProcessor::hasEditor() const { return true; }
// The host sees one unnamed program. MIDI Program Change is handled by recallProgram, not through
// these methods.
int MarovelAudioProcessor::getNumPrograms() { return 1; }
int MarovelAudioProcessor::getCurrentProgram() { return 0; }
void MarovelAudioProcessor::setCurrentProgram (int) {}
const juce::String MarovelAudioProcessor::getProgramName (int) { return {}; }
void MarovelAudioProcessor::changeProgramName (int, const juce::String&) {}

// copyXmlToBinary writes the magic-and-length header that readStateXml checks.
void MarovelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void MarovelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateXml (data, sizeInBytes);
    // The root tag must equal the tree's type, "Parameters". Any other document leaves the state
    // unchanged.
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    // A value that is not a finite number ("nan", "inf") would reach the
    // engine through the parameter's range and poison its filters until the
    // next prepare. Such a value is replaced by the parameter's current one.
    for (auto* child : xml->getChildIterator())
    {
        // A missing "value" attribute reads as 0.0, which is finite, so that child is left alone.
        if (std::isfinite ((float) child->getDoubleAttribute ("value")))
            continue;
        // A child whose id names no parameter gets no replacement value, and its attribute is
        // removed instead.
        if (const auto* current = parameters.getRawParameterValue (child->getStringAttribute ("id")))
            child->setAttribute ("value", current->load());
        else
            child->removeAttribute ("value");
    }

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

// Accepts mono-to-mono or stereo-to-stereo only.
bool MarovelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

MarovelAudioProcessor::EngineParameterValues MarovelAudioProcessor::lookUpEngineValues (const char* prefix) const
{
    EngineParameterValues result;
    const auto& specs = engineParameterSpecs();
    for (size_t i = 0; i < specs.size(); ++i)
    {
        // The assert checks only in debug builds. In release a missing ID leaves a null pointer
        // that readEngineParameters would dereference.
        result.values[i] = parameters.getRawParameterValue (engineParameterId (prefix, specs[i].idSuffix));
        jassert (result.values[i] != nullptr);
    }
    return result;
}

EngineParameters MarovelAudioProcessor::readEngineParameters (const EngineParameterValues& v, float tail) const
{
    // Each value is loaded separately with relaxed order, so the record is not one atomic snapshot
    // across parameters.
    const auto get = [&v] (size_t index) { return v.values[index]->load (std::memory_order_relaxed); };

    EngineParameters p;
    p.enabled = switchOn (get (enableIndex));
    // The float is rounded half up to an index, e.g. 2.6 gives algorithm 3.
    p.algo = choiceIndex (get (algoIndex));
    p.decay = get (decayIndex);
    p.pot1 = get (pot1Index);
    p.pot2 = get (pot2Index);
    p.wet = get (wetIndex);
    p.dry = get (dryIndex);
    p.predelay = get (predelayIndex);
    p.damping = get (dampingIndex);
    p.lowcut = get (lowcutIndex);
    p.highcut = get (highcutIndex);
    // The tail does not come from the engine's own parameters. Both engines get the same value
    // derived from the global spillover settings.
    p.tail = tail;
    p.pan = get (panIndex);
    p.extFeedback = get (extFeedbackIndex);
    p.extLowEnd = get (extLowEndIndex);
    p.octaveEnabled = switchOn (get (octEnableIndex));
    p.octaveMode = choiceIndex (get (octModeIndex));
    p.octaveLevel = get (octLevelIndex);
    p.octaveDry = get (octDryIndex);
    p.octaveFeedback = get (octFeedbackIndex);
    return p;
}

void MarovelAudioProcessor::pushParametersToEngine()
{
    // The spillover switch and drain time are read once, so the engine's spillover settings and
    // the tail given to both engines come from the same values.
    const bool spill = switchOn (spilloverValue->load());
    const float fadeInMs = spillFadeInValue->load();
    const float tailMs = spillTailMsValue->load();
    engine.setSpillover (spill, fadeInMs, tailMs);

    const float tail = spilloverTailAmount (spill, tailMs);
    const auto recordA = readEngineParameters (engineValuesA, tail);
    const auto recordB = readEngineParameters (engineValuesB, tail);
    engine.engineA.setParameters (recordA);
    engine.engineB.setParameters (recordB);

    // Any routing index other than 1 falls back to parallel.
    engine.seriesRouting = choiceIndex (routingValue->load()) == 1 ? 1 : 0;
    engine.masterBypass = switchOn (masterBypassValue->load());
    engine.masterLevel = masterLevelValue->load();
}

// This creates new instances of the plug-in.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MarovelAudioProcessor();
}
