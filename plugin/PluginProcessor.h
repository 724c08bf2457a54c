#pragma once

#include "engine/DualReverbEngine.h"
#include "plugin/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The plug-in: owns the 45 parameters and the dual engine. In each audio block
// it handles the block's MIDI, hands the parameter values to the engine once,
// then runs the engine sample by sample.
class MarovelAudioProcessor : public juce::AudioProcessor
{
public:
    MarovelAudioProcessor();
    ~MarovelAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Called from processBlock only: one MIDI event of the block.
    void handleMidiMessage (const juce::MidiMessage& message);
    // Called from processBlock only, after the block's MIDI: the parameter hand-over.
    void pushParametersToEngine();

    juce::AudioProcessorValueTreeState parameters;
    DualReverbEngine engine;

    // The parameter objects, looked up once at construction, so that a preset
    // recalled on the audio thread (Program Change) builds no ID strings.
    // index is the position in engineParameterSpecs(); prefix "a_" or "b_".
    juce::RangedAudioParameter* engineParameter (const char* prefix, std::size_t index) const;
    juce::RangedAudioParameter* routingParameter = nullptr;
    juce::RangedAudioParameter* spilloverParameter = nullptr;
    juce::RangedAudioParameter* masterLevelParameter = nullptr;

private:
    // The atomics behind the parameters, looked up once here so that the
    // per-block hand-over builds no ID strings and allocates nothing.
    struct EngineParameterValues
    {
        std::array<std::atomic<float>*, numEngineParameters> values {};  // in engineParameterSpecs() order
    };
    EngineParameterValues engineValuesA, engineValuesB;
    std::array<juce::RangedAudioParameter*, numEngineParameters> engineParametersA {}, engineParametersB {};
    std::atomic<float>* spilloverValue = nullptr;
    std::atomic<float>* spillFadeInValue = nullptr;
    std::atomic<float>* spillTailMsValue = nullptr;
    std::atomic<float>* routingValue = nullptr;
    std::atomic<float>* masterBypassValue = nullptr;
    std::atomic<float>* masterLevelValue = nullptr;

    // The MIDI map, by controller number, and the channel setting, looked up
    // once here so that a Control Change builds no ID strings.
    struct ControllerTarget
    {
        juce::RangedAudioParameter* parameter = nullptr;
        bool isSwitch = false;
    };
    std::array<ControllerTarget, 128> controllerTargets {};
    std::atomic<float>* midiChannelValue = nullptr;

    // Resolved once at construction; Program Change creates it when missing.
    juce::File userPresetsFolder;

    EngineParameterValues lookUpEngineValues (const char* prefix) const;
    void lookUpMidiTargets();
    // Called by handleMidiMessage only: Program Change 0 to 11 recalls that
    // factory preset, 12 and up the user preset file at (program - 12).
    void recallProgram (int program);
    EngineParameters readEngineParameters (const EngineParameterValues& values, float tail) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarovelAudioProcessor)
};
